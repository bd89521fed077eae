-- Tabel database: the system's own objects in schema accounts_dep and stand-ins
-- for the host ERP objects the client reads and writes.
--
-- Load into an empty database with psql -v ON_ERROR_STOP=1.  The whole file runs
-- in one transaction: either everything is created or nothing is.  In a plant
-- database the host ERP schemas already exist and this file is not used there.

BEGIN;

-- A second load into the same database must not half-succeed or duplicate the
-- fixed rows: refuse it up front with a message that says what happened.
DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'accounts_dep') THEN
    RAISE EXCEPTION 'database "%" already holds schema accounts_dep: db/schema.sql loads only into an empty database',
      current_database()
      USING HINT = 'Drop and re-create the database (scripts/db template or scripts/db demo) to load it afresh.';
  END IF;
END
$$;

-- Dates are written into statements as DD.MM.YYYY literals.  The client sets
-- DateStyle for its own session right after connecting, so the database keeps
-- the server's default (a plant's is often ISO, MDY); only this load reads its
-- own literals day first.
SET DateStyle = 'ISO, DMY';

-- ---------------------------------------------------------------------------
-- Host ERP domains.  Statements cast codes stored as text with s_code::t_id and
-- s_code::t_integer; the role sys resolves the unqualified names through the
-- default search_path, hence schema public.
-- ---------------------------------------------------------------------------
CREATE DOMAIN public.t_id AS numeric(15,0);
CREATE DOMAIN public.t_integer AS integer;

CREATE SCHEMA accounts_dep;
CREATE SCHEMA cmn_contractor;
CREATE SCHEMA cmn_classifier;
CREATE SCHEMA cmn_gds_and_srv;
CREATE SCHEMA cmn_department;
CREATE SCHEMA hrms_staffpos;
CREATE SCHEMA adm_role;

-- Ids 7777 (household work) and 7778 (average piecework) are reserved: they are
-- the two special operation kinds, their operation price rows, and the product
-- ids those rows point at.  Keys of vid_oper, oper and the goods table are drawn
-- through this function so a generated key never lands on a reserved id: a goods
-- item with id 7777 would pull the household operation into the piece-work
-- price list, and a generated kind 7777 would collide with the fixed row.
-- Ordinary keys therefore stay small and simply step over the two values.
CREATE FUNCTION accounts_dep.next_unreserved_id(seq regclass) RETURNS bigint
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v bigint;
BEGIN
  LOOP
    v := nextval(seq);
    EXIT WHEN v NOT IN (7777, 7778);
  END LOOP;
  RETURN v;
END
$$;

-- ---------------------------------------------------------------------------
-- Host ERP stand-ins (only the columns the client uses, plus the worker's
-- descriptive text behind accounts_dep.person).
-- ---------------------------------------------------------------------------
CREATE TABLE cmn_contractor.person (
  id            serial PRIMARY KEY,
  s_code        varchar(254),
  s_caption     varchar(254),
  s_staffpos_hl varchar(254),
  -- Time sheets and reports join shift records to persons with
  -- s_code::integer over the whole table: one code that is not a whole number
  -- would make every one of those statements fail.
  CONSTRAINT person_s_code_is_number CHECK (s_code ~ '^[0-9]{1,9}$')
);

-- The host ERP numbers a new person's code after its id; old worker ids in
-- shift records and time sheets are matched through the code.
CREATE FUNCTION cmn_contractor.person_default_code() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.s_code IS NULL OR btrim(NEW.s_code) = '' THEN
    NEW.s_code := NEW.id::text;
  END IF;
  RETURN NEW;
END
$$;

CREATE TRIGGER person_default_code BEFORE INSERT ON cmn_contractor.person
  FOR EACH ROW EXECUTE FUNCTION cmn_contractor.person_default_code();


-- Classifier items; level 2 items are the nomenclature groups.  The groups
-- book inserts only s_caption and b_excluded, so a new item defaults to level 2.
CREATE TABLE cmn_classifier.item (
  id              serial PRIMARY KEY,
  id_classifier   numeric(15,0),
  id_level        numeric(15,0) NOT NULL DEFAULT 2,
  s_code          varchar(254),
  s_caption       varchar(254),
  s_description   varchar(4000),
  d_excluded_date date,
  id_parent       numeric(15,0),
  b_excluded      integer NOT NULL DEFAULT 0
);

CREATE TABLE cmn_gds_and_srv.gds_and_srv (
  id            numeric(15,0) PRIMARY KEY,
  s_caption     varchar(254),
  s_description varchar(4000),
  id_msm_bs     numeric(15,0),
  massa         numeric(28,6),
  id_class_item numeric(15,0)
);
CREATE SEQUENCE cmn_gds_and_srv.gds_and_srv_id_seq OWNED BY cmn_gds_and_srv.gds_and_srv.id;
ALTER TABLE cmn_gds_and_srv.gds_and_srv
  ALTER COLUMN id SET DEFAULT accounts_dep.next_unreserved_id('cmn_gds_and_srv.gds_and_srv_id_seq');

CREATE TABLE cmn_department.department (
  id            serial PRIMARY KEY,
  id_branch     numeric(15,0),
  s_code        varchar(254),
  s_caption     varchar(254),
  s_description varchar(4000),
  id_parent     numeric(15,0)
);

CREATE TABLE hrms_staffpos.staffpos (
  id            serial PRIMARY KEY,
  id_department numeric(15,0),
  s_code        varchar(254),
  s_caption     varchar(254),
  d_begin       date,
  d_end         date,
  s_description varchar(4000)
);

CREATE TABLE adm_role.roles (
  id        serial PRIMARY KEY,
  s_name    varchar(30),
  s_caption varchar(254),
  d_begin   date,
  d_end     date,
  b_active  char(5)
);

-- ---------------------------------------------------------------------------
-- The system's own tables
-- ---------------------------------------------------------------------------
CREATE TABLE accounts_dep.smena (
  id            serial PRIMARY KEY,
  data          date,
  smena         smallint,
  w_id          integer,
  i_id          integer,
  o_id          integer,
  cena          double precision,
  kol_vo        integer,
  brak          smallint,
  color         integer,
  time          integer,
  ok            char(2),
  vvod          timestamp,
  prize         double precision,
  id_doc        numeric(15,0),
  id_doc_item   numeric(15,0),
  f_gds_qty_use double precision,
  id_gds_use    numeric(15,0),
  id_cons_use   numeric(15,0)
);

CREATE TABLE accounts_dep.h_tabel (
  id      serial PRIMARY KEY,
  w_id    integer,
  -- household rows are inserted without smena, i_type and i_night
  smena   smallint NOT NULL DEFAULT 0,
  month   smallint,
  year    smallint,
  d1  smallint, d2  smallint, d3  smallint, d4  smallint, d5  smallint,
  d6  smallint, d7  smallint, d8  smallint, d9  smallint, d10 smallint,
  d11 smallint, d12 smallint, d13 smallint, d14 smallint, d15 smallint,
  d16 smallint, d17 smallint, d18 smallint, d19 smallint, d20 smallint,
  d21 smallint, d22 smallint, d23 smallint, d24 smallint, d25 smallint,
  d26 smallint, d27 smallint, d28 smallint, d29 smallint, d30 smallint,
  d31 smallint,
  i_type  integer NOT NULL DEFAULT 0,
  i_night integer NOT NULL DEFAULT 0
);

CREATE TABLE accounts_dep.fatigue (
  id        serial PRIMARY KEY,
  id_o      numeric(15,0),
  id_p      numeric(15,0),
  id_nom    numeric(15,0),
  d_date    date,
  i_mnth    integer,
  i_year    integer,
  i_smena   integer,
  cnt       integer,
  price     numeric(15,4),
  i_holiday integer DEFAULT 0,
  i_night   integer DEFAULT 0
);

CREATE TABLE accounts_dep.vid_oper (
  id  integer PRIMARY KEY,
  vid char(128)
);
CREATE SEQUENCE accounts_dep.vid_oper_id_seq OWNED BY accounts_dep.vid_oper.id;
ALTER TABLE accounts_dep.vid_oper
  ALTER COLUMN id SET DEFAULT accounts_dep.next_unreserved_id('accounts_dep.vid_oper_id_seq');

CREATE TABLE accounts_dep.oper (
  id       integer PRIMARY KEY,
  vid      integer,
  naimen   smallint,
  i_id     integer,
  cena     numeric(19,4),
  cena_new numeric(19,4)
);
CREATE SEQUENCE accounts_dep.oper_id_seq OWNED BY accounts_dep.oper.id;
ALTER TABLE accounts_dep.oper
  ALTER COLUMN id SET DEFAULT accounts_dep.next_unreserved_id('accounts_dep.oper_id_seq');

CREATE TABLE accounts_dep.norm (
  id     serial PRIMARY KEY,
  o_id   integer,
  norma  integer,
  prize  integer,
  price  numeric
);

CREATE TABLE accounts_dep.ver (
  d     integer,
  t     integer,
  delim varchar(255)
);
-- the build stamp is a single row
CREATE UNIQUE INDEX ver_single_row ON accounts_dep.ver ((true));

-- legacy tables, filled only by the import
CREATE TABLE accounts_dep.workers (
  id   serial PRIMARY KEY,
  fio  char(128),
  addr char(128)
);

CREATE TABLE accounts_dep.nomenkl (
  id    serial PRIMARY KEY,
  nom   varchar(512),
  marka char(128)
);

-- ---------------------------------------------------------------------------
-- Views over the host ERP
-- ---------------------------------------------------------------------------

-- Workers.  A plain column mapping of one table, so PostgreSQL updates it
-- directly: INSERT (fio, s_staffpos_hl) creates a person (id from its sequence,
-- s_code from the trigger above), UPDATE ... SET fio=... WHERE
-- accounts_dep.person.id=... and DELETE ... WHERE id=... reach the person row.
CREATE VIEW accounts_dep.person AS
  SELECT p.id,
         p.s_caption     AS fio,
         p.s_staffpos_hl AS s_staffpos_hl
    FROM cmn_contractor.person p;

-- Products: goods items with the caption of their nomenclature group.  The
-- client writes products into the goods table itself.
CREATE VIEW accounts_dep.izdel AS
  SELECT g.id,
         g.s_caption                AS marka,
         i.s_caption::varchar(255)  AS nom,
         g.massa,
         g.id_class_item,
         i.id::numeric(15,0)        AS id_nom
    FROM cmn_gds_and_srv.gds_and_srv g
    LEFT JOIN cmn_classifier.item i ON i.id = g.id_class_item;

-- ---------------------------------------------------------------------------
-- Fixed rows
-- ---------------------------------------------------------------------------
INSERT INTO accounts_dep.vid_oper (id, vid) VALUES
  (7777, 'Хоз. работы'),
  (7778, 'Ср. сдел.');

-- One operation per special kind.  Its product id is the kind's own id, which
-- no goods item ever gets (see next_unreserved_id): the household entry and
-- register reach the hourly price through oper/norm without the products view,
-- while the piece-work price list, which joins the products, never offers them.
INSERT INTO accounts_dep.oper (id, vid, naimen, i_id, cena, cena_new) VALUES
  (7777, 7777, 0, 7777, 0, 0),
  (7778, 7778, 0, 7778, 0, 0);

-- hourly prices
INSERT INTO accounts_dep.norm (o_id, norma, prize, price) VALUES
  (7777, 1, 0, 150.00),
  (7778, 1, 0, 180.00);

INSERT INTO accounts_dep.ver (d, t, delim) VALUES (0, 0, '.');

COMMIT;

-- ---------------------------------------------------------------------------
-- The extras a plant's database can take as well (indexes, safety nets).
-- ---------------------------------------------------------------------------
\ir upgrade.sql
