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
-- each changed field's old and new value.  A desk's save writes single rows and
-- pays one look-up of the month and one history row for each; a month's
-- rebuild writes hundreds of time-sheet rows in one statement and pays one
-- look-up and one insert into the history for all of them.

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

-- A write into a closed month is refused with the month named ("MM.YYYY").
CREATE OR REPLACE FUNCTION accounts_dep.tabel_refuse_closed(closed text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'Месяц % закрыт: записи этого месяца не меняются', closed
    USING ERRCODE = 'TB001',
          HINT = 'Администратор может открыть месяц: "Табель" → "Закрытие месяца".';
END
$$;

-- Where a row's worker and day are, by the kind of table (the watch triggers' first argument):
-- 'record' (shift records: w_id, data), 'fatigue' (household records: id_p, d_date), 'sheet'
-- (time-sheet rows: w_id, the first of their month and year); '' (books, never closed) has none.
-- Plain expressions, folded into the statements that use them.
CREATE OR REPLACE FUNCTION accounts_dep.tabel_row_day(kind text, r jsonb) RETURNS date
LANGUAGE sql STABLE AS $$
  SELECT CASE kind
           WHEN 'record' THEN (r ->> 'data')::date
           WHEN 'fatigue' THEN (r ->> 'd_date')::date
           WHEN 'sheet' THEN CASE WHEN (r ->> 'month')::int BETWEEN 1 AND 12 AND (r ->> 'year')::int > 0
                                  THEN make_date((r ->> 'year')::int, (r ->> 'month')::int, 1) END
         END
$$;
CREATE OR REPLACE FUNCTION accounts_dep.tabel_row_worker(kind text, r jsonb) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
  SELECT (CASE kind WHEN 'fatigue' THEN r ->> 'id_p' WHEN '' THEN NULL ELSE r ->> 'w_id' END)::numeric::bigint
$$;

-- One row written by any client: refuse a closed month, then keep the history.  A desk's save
-- writes one record and one time-sheet row in a transaction of its own, so this path is kept
-- short: every expression of it is prepared again in each transaction, one indexed look-up of the
-- month (both months when a change moves the row), and for a change only the fields that differ.
-- TG_ARGV[0] is the kind of table (tabel_row_day); TG_ARGV[1] = 'program' keeps only the
-- program's own writes (the host ERP's tables, which other programs write too).
CREATE OR REPLACE FUNCTION accounts_dep.tabel_watch_row() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, accounts_dep AS $$
DECLARE
  kind   text := TG_ARGV[0];
  j_o    jsonb;
  j_n    jsonb;
  d_old  date;
  d_new  date;
  w_old  bigint;
  w_new  bigint;
  row_id bigint;
  rolled text;
  at     int;
  day_col text;
BEGIN
  -- A day's hours on a time-sheet row that follow a record written earlier in this transaction
  -- (the save's roll-up) are told by that record's own entry, and that record's month was checked
  -- then: the day of a record the transaction wrote, on its worker's row, and nothing else of the
  -- row changed. (Several such days on one row take the longer way below.)
  IF kind = 'sheet' THEN
    rolled := current_setting('tabel.rolled_up', true);
    at := position(concat(' ', NEW.w_id, ':', NEW.year, ':', NEW.month, ':') IN rolled);
    IF at > 0 THEN
      -- " worker:year:month:day ": the day's column
      day_col := 'd' || split_part(split_part(substr(rolled, at + 1), ' ', 1), ':', 4);
      IF jsonb_populate_record(OLD, jsonb_build_object(day_col, to_jsonb(NEW) -> day_col)) IS NOT DISTINCT FROM NEW THEN
        RETURN NULL;
      END IF;
    END IF;
  END IF;

  IF TG_OP <> 'DELETE' THEN
    j_n := to_jsonb(NEW);
    d_new := accounts_dep.tabel_row_day(kind, j_n);
    w_new := accounts_dep.tabel_row_worker(kind, j_n);
  END IF;
  IF TG_OP <> 'INSERT' THEN
    j_o := to_jsonb(OLD);
    d_old := accounts_dep.tabel_row_day(kind, j_o);
    w_old := accounts_dep.tabel_row_worker(kind, j_o);
  END IF;

  -- a closed month among the one the row leaves and the one it reaches: the one it leaves named first
  IF d_old IS NOT NULL OR d_new IS NOT NULL THEN
    PERFORM accounts_dep.tabel_refuse_closed(to_char(make_date(i_year, i_month, 1), 'MM.YYYY'))
       FROM accounts_dep.tabel_month
      WHERE b_closed
        AND ((i_year = extract(year FROM d_old)::int AND i_month = extract(month FROM d_old)::int)
             OR (i_year = extract(year FROM d_new)::int AND i_month = extract(month FROM d_new)::int))
      ORDER BY i_year = extract(year FROM d_old)::int AND i_month = extract(month FROM d_old)::int DESC NULLS LAST
      LIMIT 1;
  END IF;

  IF TG_ARGV[1] = 'program' AND nullif(current_setting('tabel.role', true), '') IS NULL THEN
    RETURN NULL;
  END IF;
  row_id := (coalesce(j_n, j_o) ->> 'id')::numeric::bigint;
  IF TG_OP = 'UPDATE' THEN
    -- a row written with its own values leaves no trace
    IF j_o = j_n THEN
      RETURN NULL;
    END IF;
    SELECT jsonb_object_agg(e.key, e.value), jsonb_object_agg(e.key, j_n -> e.key) INTO j_o, j_n
      FROM jsonb_each(j_o) e
     WHERE e.value IS DISTINCT FROM j_n -> e.key;
    -- the roll-up of several records' days on one time-sheet row (see above)
    IF kind = 'sheet' THEN
      IF current_setting('tabel.rolled_up', true) <> '' AND NOT EXISTS (
           SELECT FROM jsonb_object_keys(j_n) k
            WHERE k !~ '^d[0-9]+$'
               OR position(concat(' ', NEW.w_id, ':', NEW.year, ':', NEW.month, ':', substr(k, 2), ' ')
                           IN current_setting('tabel.rolled_up', true)) = 0) THEN
        RETURN NULL;
      END IF;
    END IF;
  END IF;
  INSERT INTO accounts_dep.tabel_history
         (s_role, s_person, s_os_user, s_host, s_program, s_table, i_row, c_action, i_worker, d_day, j_old, j_new)
  VALUES (accounts_dep.tabel_session('role'), accounts_dep.tabel_session('person'),
          accounts_dep.tabel_session('os_user'), accounts_dep.tabel_session('host'),
          accounts_dep.tabel_session('program'), TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME, row_id, left(TG_OP, 1),
          CASE WHEN TG_OP = 'DELETE' THEN w_old ELSE w_new END,
          CASE WHEN TG_OP = 'DELETE' THEN d_old ELSE d_new END, j_o, j_n);
  -- The days of the records this transaction wrote, for their roll-up into the time sheet (above):
  -- " worker:year:month:day " each, kept until the transaction ends. A transaction that writes
  -- thousands of records (a recompute, a copied day) stops remembering after a few hundred days so
  -- that each row's cost stays flat; the sheet rows past that are simply recorded as well.
  IF kind IN ('record', 'fatigue') THEN
    rolled := coalesce(nullif(current_setting('tabel.rolled_up', true), ''), ' ');
    IF length(rolled) < 8000 THEN
      IF d_old IS NOT NULL THEN
        rolled := rolled || concat(w_old, ':', to_char(d_old, 'FMYYYY:FMMM:FMDD '));
      END IF;
      IF d_new IS NOT NULL AND (d_new IS DISTINCT FROM d_old OR w_new IS DISTINCT FROM w_old) THEN
        rolled := rolled || concat(w_new, ':', to_char(d_new, 'FMYYYY:FMMM:FMDD '));
      END IF;
      PERFORM set_config('tabel.rolled_up', rolled, true);
    END IF;
  END IF;
  RETURN NULL;
END
$$;

-- A month's rebuild inserts the time-sheet rows its records newly make and deletes those they no
-- longer make, up to hundreds in one statement (a row whose days change is updated in place and
-- told by the row trigger): those are checked and kept once per statement, one look-up per month
-- and one insert into the history for all the rows.
CREATE OR REPLACE FUNCTION accounts_dep.tabel_watch_sheet_rows() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, accounts_dep AS $$
DECLARE
  closed text;
BEGIN
  IF TG_OP = 'INSERT' THEN
    SELECT to_char(make_date(m.i_year, m.i_month, 1), 'MM.YYYY') INTO closed
      FROM (SELECT DISTINCT year, month FROM tabel_new) r
      JOIN accounts_dep.tabel_month m ON m.i_year = r.year AND m.i_month = r.month AND m.b_closed
     ORDER BY m.i_year, m.i_month LIMIT 1;
  ELSE
    SELECT to_char(make_date(m.i_year, m.i_month, 1), 'MM.YYYY') INTO closed
      FROM (SELECT DISTINCT year, month FROM tabel_old) r
      JOIN accounts_dep.tabel_month m ON m.i_year = r.year AND m.i_month = r.month AND m.b_closed
     ORDER BY m.i_year, m.i_month LIMIT 1;
  END IF;
  IF closed IS NOT NULL THEN
    PERFORM accounts_dep.tabel_refuse_closed(closed);
  END IF;

  IF TG_OP = 'INSERT' THEN
    INSERT INTO accounts_dep.tabel_history
           (s_role, s_person, s_os_user, s_host, s_program, s_table, i_row, c_action, i_worker, d_day, j_new)
    SELECT accounts_dep.tabel_session('role'), accounts_dep.tabel_session('person'),
           accounts_dep.tabel_session('os_user'), accounts_dep.tabel_session('host'),
           accounts_dep.tabel_session('program'), TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME, r.id, 'I', r.w_id,
           CASE WHEN r.month BETWEEN 1 AND 12 AND r.year > 0 THEN make_date(r.year, r.month, 1) END, to_jsonb(r)
      FROM tabel_new r;
  ELSE
    INSERT INTO accounts_dep.tabel_history
           (s_role, s_person, s_os_user, s_host, s_program, s_table, i_row, c_action, i_worker, d_day, j_old)
    SELECT accounts_dep.tabel_session('role'), accounts_dep.tabel_session('person'),
           accounts_dep.tabel_session('os_user'), accounts_dep.tabel_session('host'),
           accounts_dep.tabel_session('program'), TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME, r.id, 'D', r.w_id,
           CASE WHEN r.month BETWEEN 1 AND 12 AND r.year > 0 THEN make_date(r.year, r.month, 1) END, to_jsonb(r)
      FROM tabel_old r;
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
  wanted text[];
  name text;
  old_name text;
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
    BEGIN
      IF to_regclass(t[1]) IS NULL THEN
        RAISE NOTICE 'history of % skipped: no such table', t[1];
        CONTINUE;
      END IF;
      -- what each table gets: every write row by row, except the time-sheet rows' inserts and
      -- deletes (a rebuild's) which are taken a statement at a time
      wanted := CASE WHEN t[2] = 'sheet'
                     THEN ARRAY['tabel_watch_rows_update', 'tabel_watch_rows_insert', 'tabel_watch_rows_delete']
                     ELSE ARRAY['tabel_watch_rows'] END;
      -- triggers of an earlier form of this file go
      FOR old_name IN SELECT tgname FROM pg_trigger
                       WHERE tgrelid = t[1]::regclass AND tgname LIKE 'tabel\_watch\_%' AND tgname <> ALL (wanted) LOOP
        EXECUTE format('DROP TRIGGER %I ON %s', old_name, t[1]);
      END LOOP;
      FOREACH name IN ARRAY wanted LOOP
        CONTINUE WHEN EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = name AND tgrelid = t[1]::regclass);
        EXECUTE CASE name
          WHEN 'tabel_watch_rows' THEN
            format('CREATE TRIGGER tabel_watch_rows AFTER INSERT OR UPDATE OR DELETE ON %s FOR EACH ROW '
                   'EXECUTE FUNCTION accounts_dep.tabel_watch_row(%L, %L)', t[1], t[2], t[3])
          WHEN 'tabel_watch_rows_update' THEN
            format('CREATE TRIGGER tabel_watch_rows_update AFTER UPDATE ON %s FOR EACH ROW '
                   'EXECUTE FUNCTION accounts_dep.tabel_watch_row(%L, %L)', t[1], t[2], t[3])
          WHEN 'tabel_watch_rows_insert' THEN
            format('CREATE TRIGGER tabel_watch_rows_insert AFTER INSERT ON %s REFERENCING NEW TABLE AS tabel_new '
                   'FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.tabel_watch_sheet_rows()', t[1])
          ELSE
            format('CREATE TRIGGER tabel_watch_rows_delete AFTER DELETE ON %s REFERENCING OLD TABLE AS tabel_old '
                   'FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.tabel_watch_sheet_rows()', t[1])
        END;
      END LOOP;
    EXCEPTION WHEN others THEN
      RAISE NOTICE 'history triggers on % skipped: %', t[1], SQLERRM;
    END;
  END LOOP;
END
$$;

-- The functions of the first form of these triggers (one statement-level trigger for every write).
DO $$
DECLARE
  f text;
BEGIN
  FOREACH f IN ARRAY ARRAY['accounts_dep.tabel_watch()', 'accounts_dep.tabel_closed_among(date[])',
                           'accounts_dep.tabel_history_worker(text, jsonb)', 'accounts_dep.tabel_history_day(text, jsonb)'] LOOP
    IF to_regprocedure(f) IS NOT NULL THEN
      EXECUTE 'DROP FUNCTION ' || f;
    END IF;
  END LOOP;
END
$$;

-- ---------------------------------------------------------------------------
-- Users and personal access codes
-- ---------------------------------------------------------------------------
-- An administrator keeps the desks' users: a name, a role and a personal
-- access code, of which only a salted slow hash (Argon2id, made by the
-- program) is kept; the code itself is stored nowhere.  The built-in role
-- codes keep working beside the personal ones while they are allowed (the
-- default); they can be switched off only while an active personal
-- administrator exists, and while they are off the last active administrator
-- can be neither switched off nor given another role.  Wrong codes are
-- counted per desk (its host name, as the program gives it to its session):
-- after five in a row the desk waits 30 s before each next try until a code
-- is right, also when the program is started again.  Without these tables the
-- login takes the built-in codes alone, as before.

CREATE TABLE IF NOT EXISTS accounts_dep.tabel_user (
  id        serial      PRIMARY KEY,
  s_name    text        NOT NULL CHECK (btrim(s_name) <> ''),
  s_role    text        NOT NULL CHECK (s_role IN ('administrator', 'planner', 'foreman', 'warehouse')),
  -- what crypto_pwhash_str gives, never the code
  s_hash    text        NOT NULL CHECK (s_hash LIKE '$argon2id$%'),
  b_active  boolean     NOT NULL DEFAULT true,
  d_changed timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE UNIQUE INDEX IF NOT EXISTS tabel_user_name ON accounts_dep.tabel_user (lower(btrim(s_name)));

-- Settings of the plant's login: 'builtin_codes' = 'on' (also when absent) or 'off'.
CREATE TABLE IF NOT EXISTS accounts_dep.tabel_setting (
  s_name  text PRIMARY KEY,
  s_value text NOT NULL
);

-- Wrong codes in a row at a desk; the row goes with the next right code.
CREATE TABLE IF NOT EXISTS accounts_dep.tabel_login_failure (
  s_host       text        PRIMARY KEY,
  i_count      integer     NOT NULL,
  d_last       timestamptz NOT NULL,
  d_wait_until timestamptz
);

-- Whatever client writes the users or the settings, the plant is never left without a way in.
CREATE OR REPLACE FUNCTION accounts_dep.tabel_user_guard() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF coalesce((SELECT s_value FROM accounts_dep.tabel_setting WHERE s_name = 'builtin_codes'), 'on') = 'off'
     AND NOT EXISTS (SELECT 1 FROM accounts_dep.tabel_user WHERE b_active AND s_role = 'administrator') THEN
    RAISE EXCEPTION 'Встроенные коды доступа отключены: нужен хотя бы один действующий администратор с личным кодом'
      USING ERRCODE = 'TB003';
  END IF;
  RETURN NULL;
END
$$;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tabel_user_guard'
                  AND tgrelid = 'accounts_dep.tabel_user'::regclass) THEN
    CREATE TRIGGER tabel_user_guard AFTER UPDATE OR DELETE ON accounts_dep.tabel_user
      FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.tabel_user_guard();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tabel_setting_guard'
                  AND tgrelid = 'accounts_dep.tabel_setting'::regclass) THEN
    CREATE TRIGGER tabel_setting_guard AFTER INSERT OR UPDATE OR DELETE ON accounts_dep.tabel_setting
      FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.tabel_user_guard();
  END IF;
END
$$;
