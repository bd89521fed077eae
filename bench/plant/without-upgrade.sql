-- Takes db/upgrade.sql's objects out of a database again, as at a plant that never ran it: every
-- index that no constraint owns on the tables the program reads, and the safety-net triggers.
DO $$
DECLARE
  ix record;
BEGIN
  FOR ix IN
    SELECT i.indexrelid::regclass AS name
      FROM pg_index i
      JOIN pg_class t ON t.oid = i.indrelid
      JOIN pg_namespace n ON n.oid = t.relnamespace
     WHERE n.nspname IN ('accounts_dep', 'cmn_contractor', 'cmn_classifier', 'cmn_gds_and_srv')
       AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = i.indexrelid)
       AND NOT (t.relname = 'ver')
  LOOP
    EXECUTE format('DROP INDEX %s', ix.name);
  END LOOP;
END
$$;
DROP TRIGGER IF EXISTS vid_oper_keep_reserved ON accounts_dep.vid_oper;
-- month close and change history
DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT tgname, tgrelid::regclass AS tbl FROM pg_trigger WHERE tgname LIKE 'tabel\_%' LOOP
    EXECUTE format('DROP TRIGGER %I ON %s', t.tgname, t.tbl);
  END LOOP;
END
$$;
DROP TABLE IF EXISTS accounts_dep.tabel_history, accounts_dep.tabel_month;
ANALYZE;
