-- Ten years of a 300-worker plant's change history, for measuring how the history window reads
-- (run by hand on a copy of the template database, never in CI):
--   psql ... -d tabel_history_bench -v rows=5000000 -f bench/history_fill.sql
-- then EXPLAIN (ANALYZE, BUFFERS) the statements of history/change_history.cpp.
\set ON_ERROR_STOP 1
SET synchronous_commit = off;
INSERT INTO accounts_dep.tabel_history
       (d_when, s_db_user, s_role, s_os_user, s_host, s_program, s_table, i_row, c_action, i_worker, d_day,
        j_old, j_new)
SELECT t, 'sys', 'Бригадир', 'desk' || (g % 12), 'desk-' || (g % 12), 'tabel',
       tbl, row_id, CASE WHEN g % 7 = 0 THEN 'U' WHEN g % 53 = 0 THEN 'D' ELSE 'I' END,
       CASE WHEN tbl IN ('accounts_dep.smena', 'accounts_dep.fatigue', 'accounts_dep.h_tabel') THEN 1 + g % 300 END,
       t::date,
       CASE WHEN g % 7 = 0 THEN jsonb_build_object('kol_vo', g % 40) END,
       jsonb_build_object('id', row_id, 'data', t::date, 'smena', 1 + g % 3, 'w_id', 1 + g % 300,
                          'i_id', g % 2000, 'o_id', g % 5000, 'cena', (g % 1000) / 10.0, 'kol_vo', g % 50,
                          'brak', 0, 'color', 0, 'time', 8, 'ok', 'ok', 'vvod', t, 'prize', 0)
  FROM (SELECT g,
               timestamptz '2016-12-01 00:00+00' + (g::float8 / :rows) * interval '3652 days' AS t,
               CASE WHEN g % 10 < 6 THEN 'accounts_dep.smena'
                    WHEN g % 10 < 8 THEN 'accounts_dep.h_tabel'
                    WHEN g % 10 < 9 THEN 'accounts_dep.fatigue'
                    ELSE 'accounts_dep.oper' END AS tbl,
               -- about four writes per record
               (g / 4)::bigint AS row_id
          FROM generate_series(1, :rows) g) s;
ANALYZE accounts_dep.tabel_history;
