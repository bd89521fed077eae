-- Tabel: optional extras for a live plant database.
--
-- The client works on a database that has only the objects it reads and
-- writes; what this file adds speeds it up, guards its data, and keeps the
-- month close and the change history (without them the client works as
-- before and says what these need).  It is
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

-- ---------------------------------------------------------------------------
-- Month close and change history
-- ---------------------------------------------------------------------------
-- A closed month cannot be changed from any desk or client: no shift record,
-- household record or time-sheet row dated in it is added, changed, moved in
-- or out, or deleted, until an administrator reopens it with a reason.  Every
-- write to the records, the time-sheet rows and the books is kept in
-- tabel_history: when, who (the session's identity that the program sets
-- after connecting, the database user, the client's address), which row, and
-- each changed field's old and new value.  The triggers run once per
-- statement over all its rows, so a month's rebuild pays one insert into the
-- history, not one per row.

CREATE TABLE IF NOT EXISTS accounts_dep.tabel_month (
  i_year    smallint    NOT NULL,
  i_month   smallint    NOT NULL CHECK (i_month BETWEEN 1 AND 12),
  b_closed  boolean     NOT NULL,
  d_changed timestamptz NOT NULL DEFAULT clock_timestamp(),
  s_who     text,
  s_host    text,
  s_reason  text,
  PRIMARY KEY (i_year, i_month),
  -- a month is reopened only for a reason that stays on record
  CONSTRAINT tabel_month_reason CHECK (b_closed OR coalesce(btrim(s_reason), '') <> '')
);

CREATE TABLE IF NOT EXISTS accounts_dep.tabel_history (
  id        bigserial   PRIMARY KEY,
  d_when    timestamptz NOT NULL DEFAULT clock_timestamp(),
  i_xact    bigint      NOT NULL DEFAULT txid_current(),
  s_db_user text        NOT NULL DEFAULT session_user,
  s_role    text,
  s_person  text,
  s_os_user text,
  s_host    text,
  s_program text,
  s_table   text        NOT NULL,
  i_row     bigint,
  -- I insert, U update, D delete; C a month closed, O a month reopened
  c_action  char(1)     NOT NULL CHECK (c_action IN ('I', 'U', 'D', 'C', 'O')),
  i_worker  bigint,
  d_day     date,
  j_old     jsonb,
  j_new     jsonb
);
CREATE INDEX IF NOT EXISTS tabel_history_row ON accounts_dep.tabel_history (s_table, i_row, id);
CREATE INDEX IF NOT EXISTS tabel_history_when ON accounts_dep.tabel_history (d_when);
CREATE INDEX IF NOT EXISTS tabel_history_worker ON accounts_dep.tabel_history (i_worker, d_when);

-- Who is writing: what the program set for its session (tabel.role, tabel.person,
-- tabel.os_user, tabel.host), else what the server knows of the client.
CREATE OR REPLACE FUNCTION accounts_dep.tabel_session(what text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('tabel.' || what, true), ''),
                  CASE what
                    WHEN 'host' THEN host(inet_client_addr())
                    WHEN 'program' THEN nullif(current_setting('application_name', true), '')
                  END)
$$;

-- The history's columns for a set of rows of one table.  kind tells where a
-- row's worker and day are: 'record' (shift records: w_id, data), 'fatigue'
-- (id_p, d_date), 'sheet' (time-sheet rows: w_id, first of month/year), or
-- nothing (books).
CREATE OR REPLACE FUNCTION accounts_dep.tabel_history_worker(kind text, j jsonb) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE kind
           WHEN 'record' THEN (j ->> 'w_id')::numeric::bigint
           WHEN 'sheet' THEN (j ->> 'w_id')::numeric::bigint
           WHEN 'fatigue' THEN (j ->> 'id_p')::numeric::bigint
         END
$$;

CREATE OR REPLACE FUNCTION accounts_dep.tabel_history_day(kind text, j jsonb) RETURNS date
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE kind
           WHEN 'record' THEN (j ->> 'data')::date
           WHEN 'fatigue' THEN (j ->> 'd_date')::date
           WHEN 'sheet' THEN
             CASE WHEN (j ->> 'month')::int BETWEEN 1 AND 12 AND (j ->> 'year')::int > 0
                  THEN make_date((j ->> 'year')::int, (j ->> 'month')::int, 1) END
         END
$$;

-- The first closed month among the given days, as "MM.YYYY", or null.
CREATE OR REPLACE FUNCTION accounts_dep.tabel_closed_among(days date[]) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, accounts_dep AS $$
  SELECT to_char(make_date(m.i_year, m.i_month, 1), 'MM.YYYY')
    FROM accounts_dep.tabel_month m
   WHERE m.b_closed
     AND make_date(m.i_year, m.i_month, 1) = ANY (
           SELECT date_trunc('month', d)::date FROM unnest(days) d WHERE d IS NOT NULL)
   ORDER BY m.i_year, m.i_month
   LIMIT 1
$$;

-- One statement's rows: refuse a closed month, then keep the history.
-- TG_ARGV[0] is the kind above; TG_ARGV[1] = 'program' keeps only the
-- program's own writes (the host ERP's tables, which other programs write too).
CREATE OR REPLACE FUNCTION accounts_dep.tabel_watch() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, accounts_dep AS $$
DECLARE
  kind    text := TG_ARGV[0];
  closed  text;
  tbl     text := TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME;
  w_role  text := accounts_dep.tabel_session('role');
  w_person text;
  w_os    text;
  w_host  text;
  w_prog  text;
BEGIN
  IF kind <> '' AND EXISTS (SELECT 1 FROM accounts_dep.tabel_month WHERE b_closed) THEN
    IF TG_OP = 'INSERT' THEN
      SELECT accounts_dep.tabel_closed_among(array_agg(accounts_dep.tabel_history_day(kind, to_jsonb(n))))
        INTO closed FROM tabel_new n;
    ELSIF TG_OP = 'DELETE' THEN
      SELECT accounts_dep.tabel_closed_among(array_agg(accounts_dep.tabel_history_day(kind, to_jsonb(o))))
        INTO closed FROM tabel_old o;
    ELSE
      SELECT accounts_dep.tabel_closed_among(array_agg(d)) INTO closed
        FROM (SELECT accounts_dep.tabel_history_day(kind, to_jsonb(o)) d FROM tabel_old o
              UNION ALL
              SELECT accounts_dep.tabel_history_day(kind, to_jsonb(n)) FROM tabel_new n) s;
    END IF;
    IF closed IS NOT NULL THEN
      RAISE EXCEPTION 'Месяц % закрыт: записи этого месяца не меняются', closed
        USING ERRCODE = 'TB001',
              HINT = 'Администратор может открыть месяц: "Табель" → "Закрытие месяца".';
    END IF;
  END IF;

  IF TG_ARGV[1] = 'program' AND w_role IS NULL THEN
    RETURN NULL;
  END IF;
  w_person := accounts_dep.tabel_session('person');
  w_os := accounts_dep.tabel_session('os_user');
  w_host := accounts_dep.tabel_session('host');
  w_prog := accounts_dep.tabel_session('program');

  IF TG_OP = 'INSERT' THEN
    INSERT INTO accounts_dep.tabel_history
           (s_role, s_person, s_os_user, s_host, s_program, s_table, i_row, c_action, i_worker, d_day, j_new)
    SELECT w_role, w_person, w_os, w_host, w_prog, tbl, (j ->> 'id')::numeric::bigint, 'I',
           accounts_dep.tabel_history_worker(kind, j), accounts_dep.tabel_history_day(kind, j), j
      FROM (SELECT to_jsonb(n) j FROM tabel_new n) s;
  ELSIF TG_OP = 'DELETE' THEN
    INSERT INTO accounts_dep.tabel_history
           (s_role, s_person, s_os_user, s_host, s_program, s_table, i_row, c_action, i_worker, d_day, j_old)
    SELECT w_role, w_person, w_os, w_host, w_prog, tbl, (j ->> 'id')::numeric::bigint, 'D',
           accounts_dep.tabel_history_worker(kind, j), accounts_dep.tabel_history_day(kind, j), j
      FROM (SELECT to_jsonb(o) j FROM tabel_old o) s;
  ELSE
    -- only the fields that changed, old beside new; a row written with its
    -- own values leaves no trace
    INSERT INTO accounts_dep.tabel_history
           (s_role, s_person, s_os_user, s_host, s_program, s_table, i_row, c_action, i_worker, d_day, j_old, j_new)
    SELECT w_role, w_person, w_os, w_host, w_prog, tbl, (n.j ->> 'id')::numeric::bigint, 'U',
           accounts_dep.tabel_history_worker(kind, n.j), accounts_dep.tabel_history_day(kind, n.j),
           d.j_old, d.j_new
      FROM (SELECT to_jsonb(o) j FROM tabel_old o) o
      JOIN (SELECT to_jsonb(n) j FROM tabel_new n) n ON n.j -> 'id' = o.j -> 'id'
     CROSS JOIN LATERAL (
           SELECT jsonb_object_agg(e.key, e.value) AS j_old,
                  jsonb_object_agg(e.key, n.j -> e.key) AS j_new
             FROM jsonb_each(o.j) e
            WHERE e.value IS DISTINCT FROM n.j -> e.key) d
     WHERE d.j_old IS NOT NULL;
  END IF;
  RETURN NULL;
END
$$;

-- Closing and reopening a month are in the history too.  The row says who
-- did it last; an insert that meets an existing row (a month closed again)
-- writes nothing, so the history is written after the row, not before.
CREATE OR REPLACE FUNCTION accounts_dep.tabel_month_stamp() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, accounts_dep AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    RAISE EXCEPTION 'Состояние месяца не удаляется: месяц открывают с указанием причины'
      USING ERRCODE = 'TB002';
  END IF;
  NEW.d_changed := clock_timestamp();
  NEW.s_who := coalesce(accounts_dep.tabel_session('person'), accounts_dep.tabel_session('role'), session_user);
  NEW.s_host := accounts_dep.tabel_session('host');
  RETURN NEW;
END
$$;

CREATE OR REPLACE FUNCTION accounts_dep.tabel_month_watch() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, accounts_dep AS $$
BEGIN
  IF TG_OP = 'UPDATE' AND NEW.b_closed = OLD.b_closed THEN
    RETURN NULL;
  END IF;
  INSERT INTO accounts_dep.tabel_history
         (s_role, s_person, s_os_user, s_host, s_program, s_table, i_row, c_action, d_day, j_old, j_new)
  VALUES (accounts_dep.tabel_session('role'), accounts_dep.tabel_session('person'),
          accounts_dep.tabel_session('os_user'), accounts_dep.tabel_session('host'),
          accounts_dep.tabel_session('program'), 'accounts_dep.tabel_month',
          NEW.i_year * 100 + NEW.i_month, CASE WHEN NEW.b_closed THEN 'C' ELSE 'O' END,
          make_date(NEW.i_year, NEW.i_month, 1),
          CASE WHEN TG_OP = 'UPDATE' THEN jsonb_build_object('b_closed', OLD.b_closed, 's_reason', OLD.s_reason) END,
          jsonb_build_object('b_closed', NEW.b_closed, 's_reason', NEW.s_reason));
  RETURN NULL;
END
$$;

DO $$
DECLARE
  t text[];
  op text;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tabel_month_stamp'
                  AND tgrelid = 'accounts_dep.tabel_month'::regclass) THEN
    CREATE TRIGGER tabel_month_stamp BEFORE INSERT OR UPDATE OR DELETE ON accounts_dep.tabel_month
      FOR EACH ROW EXECUTE FUNCTION accounts_dep.tabel_month_stamp();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tabel_month_watch'
                  AND tgrelid = 'accounts_dep.tabel_month'::regclass) THEN
    CREATE TRIGGER tabel_month_watch AFTER INSERT OR UPDATE ON accounts_dep.tabel_month
      FOR EACH ROW EXECUTE FUNCTION accounts_dep.tabel_month_watch();
  END IF;

  FOREACH t SLICE 1 IN ARRAY ARRAY[
    -- table, kind, whose writes
    ['accounts_dep.smena', 'record', 'all'],
    ['accounts_dep.fatigue', 'fatigue', 'all'],
    ['accounts_dep.h_tabel', 'sheet', 'all'],
    ['accounts_dep.oper', '', 'all'],
    ['accounts_dep.norm', '', 'all'],
    ['accounts_dep.vid_oper', '', 'all'],
    ['cmn_gds_and_srv.gds_and_srv', '', 'program'],
    ['cmn_classifier.item', '', 'program'],
    ['cmn_contractor.person', '', 'program']
  ] LOOP
    FOREACH op IN ARRAY string_to_array('insert,update,delete', ',') LOOP
      BEGIN
        IF to_regclass(t[1]) IS NULL THEN
          RAISE NOTICE 'history of % skipped: no such table', t[1];
          EXIT;
        END IF;
        IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tabel_watch_' || op
                        AND tgrelid = t[1]::regclass) THEN
          EXECUTE format('CREATE TRIGGER %I AFTER %s ON %s REFERENCING %s FOR EACH STATEMENT '
                         'EXECUTE FUNCTION accounts_dep.tabel_watch(%L, %L)',
                         'tabel_watch_' || op, upper(op), t[1],
                         CASE op WHEN 'insert' THEN 'NEW TABLE AS tabel_new'
                                 WHEN 'delete' THEN 'OLD TABLE AS tabel_old'
                                 ELSE 'OLD TABLE AS tabel_old NEW TABLE AS tabel_new' END,
                         t[2], t[3]);
        END IF;
      EXCEPTION WHEN others THEN
        RAISE NOTICE 'history trigger % on % skipped: %', op, t[1], SQLERRM;
      END;
    END LOOP;
  END LOOP;
END
$$;
