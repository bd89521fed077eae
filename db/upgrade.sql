-- Helpful extras for a plant's live Tabel database.  The client works without
-- them; they only speed it up or keep another program from breaking what the
-- client relies on.
--
-- Idempotent: a database administrator may run it on a live database any number
-- of times (psql -v ON_ERROR_STOP=1 -f db/upgrade.sql).  It creates or replaces
-- functions, triggers and indexes only; it never drops or rewrites rows.
-- db/schema.sql loads it too, so the demo and the tests have the same objects.

BEGIN;

-- ---------------------------------------------------------------------------
-- Operation kinds: the reserved kinds stay
-- ---------------------------------------------------------------------------
-- Household work (7777) and average piecework (7778) carry the household
-- records, their hourly prices and their time-sheet rows; deleting either kind
-- would cut all of them off.  The client refuses the delete itself; this keeps
-- any other program from doing it.
CREATE OR REPLACE FUNCTION accounts_dep.vid_oper_keep_reserved() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'Вид операции "%" служебный (хозяйственные работы и средняя сдельная) и не удаляется',
    rtrim(OLD.vid);
END
$$;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger
                  WHERE tgname = 'vid_oper_keep_reserved'
                    AND tgrelid = 'accounts_dep.vid_oper'::regclass) THEN
    CREATE TRIGGER vid_oper_keep_reserved BEFORE DELETE ON accounts_dep.vid_oper
      FOR EACH ROW WHEN (OLD.id IN (7777, 7778))
      EXECUTE FUNCTION accounts_dep.vid_oper_keep_reserved();
  END IF;
END
$$;

COMMIT;
