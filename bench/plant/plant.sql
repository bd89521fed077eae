-- A plant of many years for the benchmarks: load after db/schema.sql into the same, otherwise
-- empty, database (bench/make-plant does). Deterministic: no random(), no current_date; the same
-- variables give the same rows.
--
-- psql variables (bench/make-plant passes them):
--   workers   number of workers (300)
--   products  number of products (2000), in groups of about 40
--   last      last day of the records ('2026-11-30'); the records start on the first of the
--             month `months` months before the month of `last`
--   months    number of months of records (120 = ten years)
--
-- What it holds, per worker and working day (Monday to Friday, the first two Saturdays of a month): two to four
-- shift records in the worker's own shift adding up to 8 hours, now and then overtime (shift 4);
-- about one day in five household work or average piecework instead. One worker in twenty is an
-- old one: his records carry his old code (person.s_code), not his id. A few workers have only
-- household records, a few none at all.

\set ON_ERROR_STOP on
BEGIN;
SET DateStyle = 'ISO, DMY';

CREATE TEMP TABLE plant_param AS
SELECT :workers::int AS workers, :products::int AS products,
       (date_trunc('month', DATE :'last') - make_interval(months => :months::int - 1))::date AS first,
       DATE :'last' AS last;

-- ---------------------------------------------------------------------------
-- Reference books
-- ---------------------------------------------------------------------------
INSERT INTO cmn_department.department (id_branch, s_code, s_caption)
SELECT 1, lpad(g::text, 2, '0'), 'Участок ' || g FROM generate_series(1, 8) g;

-- Workers; one in twenty keeps the code it had in the legacy program.
INSERT INTO cmn_contractor.person (s_caption, s_staffpos_hl, s_code)
SELECT 'Рабочий ' || lpad(g::text, 4, '0') || ' ' ||
       (ARRAY['Иванов', 'Петров', 'Сидоров', 'Кузнецов', 'Смирнов', 'Попов', 'Орлова', 'Зайцева'])[1 + g % 8],
       'Участок ' || (1 + g % 8),
       CASE WHEN g % 20 = 0 THEN (900000 + g)::text END
  FROM generate_series(1, (SELECT workers FROM plant_param)) g;

-- What the records call a worker by: his code (the id for all but the old ones); his own shift;
-- what kind of worker he is.
CREATE TEMP TABLE plant_worker AS
SELECT p.id, p.s_code::int AS code, 1 + p.id % 3 AS shift,
       CASE WHEN p.id % 97 = 0 THEN 'idle'        -- in the book, never worked
            WHEN p.id % 89 = 0 THEN 'household'   -- household work only
            ELSE 'piece' END AS kind
  FROM cmn_contractor.person p;

INSERT INTO cmn_classifier.item (s_caption, b_excluded)
SELECT 'Группа ' || lpad(g::text, 3, '0'), (g % 25 = 0)::int
  FROM generate_series(1, greatest(1, (SELECT products FROM plant_param) / 40)) g;

INSERT INTO cmn_gds_and_srv.gds_and_srv (s_caption, s_description, id_msm_bs, massa, id_class_item)
SELECT 'Изделие ИЗ-' || lpad(g::text, 5, '0'), '', 6, 0.25 * (1 + g % 8),
       (SELECT min(id) FROM cmn_classifier.item) + g % (SELECT count(*) FROM cmn_classifier.item)
  FROM generate_series(1, (SELECT products FROM plant_param)) g
 ORDER BY g;

CREATE TEMP TABLE plant_kind (vid text PRIMARY KEY, base numeric, blanks boolean);
INSERT INTO plant_kind VALUES
  ('Резка', 3.50, true), ('Гибка', 4.20, true), ('Сверловка', 2.80, true),
  ('Токарная обработка', 12.00, true), ('Фрезеровка', 14.00, true), ('Сварка', 18.50, false),
  ('Зачистка', 5.00, false), ('Грунтование КРАСКА', 6.00, false), ('Покраска КРАСКА', 9.50, false),
  ('Сборка', 15.00, false), ('Упаковка', 2.00, false), ('Контроль', 1.50, false);
INSERT INTO accounts_dep.vid_oper (vid) SELECT vid FROM plant_kind ORDER BY vid;

-- About two and a half operations a product.
INSERT INTO accounts_dep.oper (vid, naimen, i_id, cena, cena_new)
SELECT v.id, CASE WHEN k.blanks THEN 1 ELSE 0 END, g.id, 0, 0
  FROM cmn_gds_and_srv.gds_and_srv g
 CROSS JOIN accounts_dep.vid_oper v
  JOIN plant_kind k ON k.vid = btrim(v.vid)
 WHERE (g.id * 7 + v.id * 3) % 24 < 5
 ORDER BY g.id, v.id;

-- One or two norms an operation; the higher norm pays less per piece.
INSERT INTO accounts_dep.norm (o_id, norma, prize, price)
SELECT o.id, 50 * n + (o.id % 5) * 10, (o.id % 3) * 5,
       round(k.base * (1 + (o.i_id % 5) * 0.15) * (1 - 0.08 * (n - 1)), 2)
  FROM accounts_dep.oper o
  JOIN accounts_dep.vid_oper v ON v.id = o.vid
  JOIN plant_kind k ON k.vid = btrim(v.vid)
 CROSS JOIN LATERAL generate_series(1, 1 + (o.id % 3 = 0)::int) AS n
 ORDER BY o.id, n;

CREATE TEMP TABLE plant_op AS
SELECT o.id AS o_id, o.i_id, btrim(v.vid) AS vid, min(n.price) AS price,
       (row_number() OVER (ORDER BY o.id))::int AS rn
  FROM accounts_dep.oper o
  JOIN accounts_dep.norm n ON n.o_id = o.id
  JOIN accounts_dep.vid_oper v ON v.id = o.vid
 WHERE o.vid NOT IN (7777, 7778)
 GROUP BY o.id, o.i_id, v.vid;
CREATE INDEX ON plant_op (rn);
ANALYZE plant_op;

-- ---------------------------------------------------------------------------
-- Days and what each worker does on them
-- ---------------------------------------------------------------------------
CREATE TEMP TABLE plant_day AS
SELECT d::date AS data, (d::date - DATE '2000-01-01') AS n, extract(day FROM d)::int AS dom,
       extract(isodow FROM d) >= 6 AS dayoff
  FROM plant_param p, generate_series(p.first, p.last, interval '1 day') AS d
 WHERE extract(isodow FROM d) < 6
    OR (extract(isodow FROM d) = 6 AND extract(day FROM d) <= 14);

CREATE TEMP TABLE plant_plan AS
SELECT w.id AS w_id, w.code, w.shift, d.data, d.n, d.dom, d.dayoff,
       CASE WHEN w.kind = 'household' THEN 'household'
            WHEN (w.id * 3 + d.n) % 17 = 0 THEN 'absent'
            WHEN (w.id + d.n) % 7 = 0 THEN 'household'
            WHEN (w.id * 7 + d.n) % 13 = 0 THEN 'average'
            ELSE 'piece' END AS kind
  FROM plant_worker w CROSS JOIN plant_day d
 WHERE w.kind <> 'idle';

-- ---------------------------------------------------------------------------
-- Shift records
-- ---------------------------------------------------------------------------
INSERT INTO accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, vvod,
                                prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use)
SELECT p.data, r.smena, p.code, op.i_id, op.o_id,
       round(op.price * CASE WHEN p.dayoff THEN 2 ELSE 1 END
                      * CASE r.smena WHEN 3 THEN 1.2 WHEN 4 THEN 1.5 ELSE 1 END, 4)::double precision,
       r.hours * (4 + (p.w_id * 7 + p.n * 3 + r.j) % 22),
       CASE WHEN (p.w_id + p.n + r.j) % 7 = 0 THEN 1 + p.w_id % 3 ELSE 0 END,
       CASE WHEN op.vid LIKE 'Грунтование%' THEN 1
            WHEN op.vid LIKE '%КРАСКА%' THEN (ARRAY[9010, 3020, 5015, 7035, 6005, 1015])[1 + (p.w_id + p.n) % 6]
            ELSE 0 END,
       r.hours,
       CASE WHEN (p.w_id * 5 + p.n + r.j) % 29 = 0 THEN 'no' ELSE 'ok' END,
       p.data + time '07:30' + make_interval(mins => (p.w_id * 13 + r.j * 7) % 600),
       0, 0, 0, 0, 0, 0
  FROM plant_plan p
 CROSS JOIN LATERAL (
        -- two to four records of the worker's 8 hours in his shift
        SELECT p.shift AS smena, j.j,
               (ARRAY[ARRAY[5, 3, 0, 0], ARRAY[3, 3, 2, 0], ARRAY[2, 2, 2, 2], ARRAY[2, 2, 2, 2]])
                 [1 + (p.w_id + p.n) % 4][j.j] AS hours
          FROM generate_series(1, least(4, 2 + (p.w_id + p.n) % 4)) AS j(j)
        UNION ALL
        -- now and then two or three hours of overtime
        SELECT 4, 5, 2 + p.w_id % 2
         WHERE (p.w_id + p.n * 5) % 19 = 0
       ) AS r
  JOIN plant_op op
    ON op.rn = 1 + (p.w_id * 31 + p.n * 7 + r.j * 13) % (SELECT count(*) FROM plant_op)
 WHERE p.kind = 'piece';

-- ---------------------------------------------------------------------------
-- Household records: household work (7777) and average piecework (7778)
-- ---------------------------------------------------------------------------
INSERT INTO accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, i_holiday, i_night)
SELECT k.kind_id, p.code, grp.id, p.data, extract(month FROM p.data), extract(year FROM p.data), 1,
       CASE WHEN p.w_id % 4 = 0 THEN 4 ELSE 8 END,
       n.price * CASE WHEN p.dayoff THEN 2 ELSE 1 END * CASE WHEN p.shift = 3 THEN 1.2 ELSE 1 END,
       p.dayoff::int, (p.shift = 3)::int
  FROM plant_plan p
  JOIN (VALUES ('household', 7777), ('average', 7778)) AS k(kind, kind_id) ON k.kind = p.kind
  JOIN accounts_dep.oper o ON o.vid = k.kind_id
  JOIN accounts_dep.norm n ON n.o_id = o.id
  JOIN (SELECT id, (row_number() OVER (ORDER BY id))::int - 1 AS rn, count(*) OVER () AS cnt
          FROM cmn_classifier.item WHERE id_level = 2 AND b_excluded = 0) AS grp
    ON grp.rn = p.w_id % grp.cnt;

-- The average piecework price of a worker's month, as the register's recompute sets it.
WITH rate AS (
  SELECT w_id, extract(year FROM data)::int AS y, extract(month FROM data)::int AS m,
         sum((kol_vo - brak) * cena) AS money, sum(time) AS hours
    FROM accounts_dep.smena
   GROUP BY 1, 2, 3)
UPDATE accounts_dep.fatigue f
   SET price = CASE WHEN coalesce(r.hours, 0) = 0 THEN 0
                    ELSE (r.money * (1 + f.i_holiday + f.i_night * 0.2) / r.hours)::numeric(10, 2) END
  FROM rate r
 WHERE f.id_o = 7778 AND r.w_id = f.id_p AND r.y = f.i_year AND r.m = f.i_mnth;

-- ---------------------------------------------------------------------------
-- Time sheets as the roll-ups leave them
-- ---------------------------------------------------------------------------
DO $$
DECLARE
  cols text;
  piece text;
  household text;
BEGIN
  SELECT string_agg(format('d%s', n), ', ' ORDER BY n),
         string_agg(format('sum(time) FILTER (WHERE extract(day FROM data) = %s)', n), ', ' ORDER BY n),
         string_agg(format('sum(cnt) FILTER (WHERE extract(day FROM d_date) = %s)', n), ', ' ORDER BY n)
    INTO cols, piece, household
    FROM generate_series(1, 31) AS n;
  EXECUTE format(
    'INSERT INTO accounts_dep.h_tabel (w_id, smena, month, year, %s)
     SELECT w_id, smena, extract(month FROM data), extract(year FROM data), %s
       FROM accounts_dep.smena
      GROUP BY w_id, smena, extract(month FROM data), extract(year FROM data)', cols, piece);
  EXECUTE format(
    'INSERT INTO accounts_dep.h_tabel (i_type, w_id, i_night, month, year, %s)
     SELECT id_o, id_p, i_night, i_mnth, i_year, %s
       FROM accounts_dep.fatigue
      GROUP BY id_o, id_p, i_night, i_mnth, i_year', cols, household);
END
$$;

DROP TABLE plant_plan, plant_day, plant_op, plant_kind, plant_worker, plant_param;
COMMIT;

ANALYZE;
