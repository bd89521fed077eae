-- Tabel: the login role of the desks, with the rights the program's statements need and no more.
--
-- The desks then connect as this role instead of the superuser sys (tabel --service, README
-- "Install at a plant").  Run this file as the database owner (or a superuser) on the plant's
-- database, after db/upgrade.sql, and again after every upgrade (it is idempotent: the role is
-- made once, the grants are given again, an object the database lacks is skipped):
--
--     psql -v ON_ERROR_STOP=1 -h <server> -U <owner> -d <database> \
--          -v role=tabel_desk -v password='<the role's password>' -f db/desk-role.sql
--
-- role: the role's name (tabel_desk when not given).  password: its password (left as it is when
-- not given; a new role then has none until "\password tabel_desk" or ALTER ROLE gives it one).
--
-- The rights: reading and writing the system's own tables (accounts_dep) as the windows and the
-- commands do, reading the host ERP's books they show, and writing the products, the
-- nomenclature groups and the workers (through the view accounts_dep.person) as the books do.
-- Not given: the legacy import ("Импорт", tabel import), which empties and refills whole tables
-- and resets their sequences; the maintainer runs it as the database owner.

\if :{?role}
\else
  \set role tabel_desk
\endif

SELECT format('CREATE ROLE %I LOGIN', :'role')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role')
\gexec

-- A desk's role is no administrator of the cluster, whatever it was before.
ALTER ROLE :"role" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;

\if :{?password}
  ALTER ROLE :"role" PASSWORD :'password';
\endif

SELECT format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I', current_database(), :'role')
\gexec

-- The schemas the statements name, and public for the host ERP's domains (t_id, t_integer).
SELECT format('GRANT USAGE ON SCHEMA %I TO %I', nspname, :'role')
  FROM pg_namespace
 WHERE nspname IN ('accounts_dep', 'cmn_contractor', 'cmn_classifier', 'cmn_gds_and_srv', 'cmn_department',
                   'hrms_staffpos', 'adm_role', 'public')
\gexec

SELECT format('GRANT USAGE ON DOMAIN %s TO %I', t.oid::regtype, :'role')
  FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
 WHERE n.nspname = 'public' AND t.typname IN ('t_id', 't_integer') AND t.typtype = 'd'
\gexec

-- Tables and views: what the program does with each.
BEGIN;
CREATE TEMPORARY TABLE desk_rights (object text, privileges text, adds_rows boolean) ON COMMIT DROP;
INSERT INTO desk_rights VALUES
  -- the shift records, the household records and the time-sheet rows
  ('accounts_dep.smena', 'SELECT, INSERT, UPDATE, DELETE', true),
  ('accounts_dep.fatigue', 'SELECT, INSERT, UPDATE, DELETE', true),
  ('accounts_dep.h_tabel', 'SELECT, INSERT, UPDATE, DELETE', true),
  -- the books: operation kinds, operations and prices, norms, workers
  ('accounts_dep.vid_oper', 'SELECT, INSERT, UPDATE, DELETE', true),
  ('accounts_dep.oper', 'SELECT, INSERT, UPDATE, DELETE', true),
  ('accounts_dep.norm', 'SELECT, INSERT, UPDATE, DELETE', true),
  ('accounts_dep.person', 'SELECT, INSERT, UPDATE, DELETE', false),
  ('accounts_dep.izdel', 'SELECT', false),
  -- the build the desks last ran
  ('accounts_dep.ver', 'SELECT, INSERT, UPDATE', false),
  -- the month close and the change history (db/upgrade.sql); the history is written by its
  -- triggers with their owner's rights, the desks only read it
  ('accounts_dep.tabel_month', 'SELECT, INSERT, UPDATE', false),
  ('accounts_dep.tabel_history', 'SELECT', false),
  -- the users and their access codes (db/upgrade.sql): every desk's login reads the users and the
  -- setting of the built-in codes and counts its own wrong codes; the administrators' window adds
  -- and changes users (locking the table, which takes UPDATE, for the check of the last
  -- administrator) and switches the built-in codes.  No user is ever deleted: one who leaves is
  -- switched off.
  ('accounts_dep.tabel_user', 'SELECT, INSERT, UPDATE', true),
  ('accounts_dep.tabel_setting', 'SELECT, INSERT, UPDATE', false),
  ('accounts_dep.tabel_login_failure', 'SELECT, INSERT, UPDATE, DELETE', false),
  -- the host ERP: the people behind the workers (written through accounts_dep.person, whose new
  -- rows take their keys from this table's sequence), products and nomenclature groups
  ('cmn_contractor.person', 'SELECT', true),
  ('cmn_gds_and_srv.gds_and_srv', 'SELECT, INSERT, UPDATE, DELETE', true),
  ('cmn_classifier.item', 'SELECT, INSERT, UPDATE, DELETE', true),
  -- what the workers' book shows beside a worker
  ('cmn_department.department', 'SELECT', false),
  ('hrms_staffpos.staffpos', 'SELECT', false),
  ('adm_role.roles', 'SELECT', false);

SELECT format('GRANT %s ON %s TO %I', privileges, to_regclass(object), :'role')
  FROM desk_rights
 WHERE to_regclass(object) IS NOT NULL
\gexec

-- New rows take their keys from the sequences of their tables' defaults (serial columns, or
-- accounts_dep.next_unreserved_id('…_seq')), drawn with the desk's rights.
SELECT DISTINCT format('GRANT USAGE ON SEQUENCE %s TO %I', s.oid::regclass, :'role')
  FROM desk_rights r
  JOIN pg_attrdef ad ON ad.adrelid = to_regclass(r.object)
  JOIN pg_depend d ON d.classid = 'pg_attrdef'::regclass AND d.objid = ad.oid AND d.refclassid = 'pg_class'::regclass
  JOIN pg_class s ON s.oid = d.refobjid AND s.relkind = 'S'
 WHERE r.adds_rows
\gexec

-- The functions the tables' defaults and the program's statements call (the login names its desk
-- through tabel_session).
SELECT format('GRANT EXECUTE ON FUNCTION %s TO %I', p, :'role')
  FROM (VALUES (to_regprocedure('accounts_dep.next_unreserved_id(regclass)')),
               (to_regprocedure('accounts_dep.tabel_session(text)'))) f(p)
 WHERE p IS NOT NULL
\gexec
COMMIT;
