-- Tabel: optional extras for a live plant database.
--
-- The client works on a database that has only the objects it reads and
-- writes; what this file adds only speeds it up or guards its data.  It is
-- idempotent and never drops, rewrites or deletes rows: run it again after
-- every upgrade of the client, as the database owner (or a superuser):
--
--     psql -v ON_ERROR_STOP=1 -h <server> -U <owner> -d <database> -f db/upgrade.sql
--
-- Building an index holds off writes to its table for as long as it takes
-- (seconds on a plant's tables): run it outside working hours.  An object that
-- cannot be made on this database (an object missing, a code that is not a
-- number) is skipped with a NOTICE that says why; the rest is made.
-- db/schema.sql loads this file too, so the demo and the tests have the same.

-- ---------------------------------------------------------------------------
-- Indexes
-- ---------------------------------------------------------------------------
DO $$
DECLARE
  ix text[];
BEGIN
  FOREACH ix SLICE 1 IN ARRAY ARRAY[
    -- workers are matched to shift records and time sheets through their code
    ['person_s_code_int', 'cmn_contractor.person', '((s_code::integer))'],
    ['person_s_code_tid', 'cmn_contractor.person', '((s_code::t_id))'],
    ['person_s_caption', 'cmn_contractor.person', '(s_caption)'],
    ['gds_and_srv_id_class_item', 'cmn_gds_and_srv.gds_and_srv', '(id_class_item)'],
    -- the shift log (one date and shift), the hours roll-up (worker and day),
    -- the product delete and the period reports
    ['smena_data_smena', 'accounts_dep.smena', '(data, smena)'],
    ['smena_w_id_data', 'accounts_dep.smena', '(w_id, data)'],
    ['smena_i_id', 'accounts_dep.smena', '(i_id)'],
    ['smena_o_id', 'accounts_dep.smena', '(o_id)'],
    -- the roll-ups find a row by worker, shift or kind, month and year; the
    -- sheets and rebuilds select a whole month
    ['h_tabel_row', 'accounts_dep.h_tabel', '(w_id, smena, month, year, i_type)'],
    ['h_tabel_month', 'accounts_dep.h_tabel', '(year, month, i_type)'],
    ['fatigue_d_date', 'accounts_dep.fatigue', '(d_date)'],
    ['fatigue_id_p_d_date', 'accounts_dep.fatigue', '(id_p, d_date)'],
    ['fatigue_month', 'accounts_dep.fatigue', '(i_year, i_mnth, id_o)'],
    ['fatigue_id_nom', 'accounts_dep.fatigue', '(id_nom)'],
    -- a worker's household sums of a group, and of a kind by day or night, over a period
    ['fatigue_id_p_id_nom_d_date', 'accounts_dep.fatigue', '(id_p, id_nom, d_date)'],
    ['fatigue_id_p_id_o_night_d_date', 'accounts_dep.fatigue', '(id_p, id_o, i_night, d_date)'],
    ['oper_i_id', 'accounts_dep.oper', '(i_id)'],
    ['oper_vid', 'accounts_dep.oper', '(vid)'],
    ['norm_o_id', 'accounts_dep.norm', '(o_id)']
  ] LOOP
    BEGIN
      EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %s %s', ix[1], ix[2], ix[3]);
    EXCEPTION WHEN others THEN
      RAISE NOTICE 'index % on % skipped: %', ix[1], ix[2], SQLERRM;
    END;
  END LOOP;
END
$$;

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
