-- A database laid out the way the legacy import expects its targets: the seven tables exist as
-- tables and take rows with explicit keys. Their keys are generated three ways, as in the plant's
-- databases: a serial column, a sequence owned by the column behind a function, and a sequence
-- that only the column default names.
SET client_min_messages = warning;
CREATE SCHEMA accounts_dep;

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

CREATE TABLE accounts_dep.h_tabel (
  id      serial PRIMARY KEY,
  w_id    integer,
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

CREATE SEQUENCE accounts_dep.izdel_seq;
CREATE TABLE accounts_dep.izdel (
  id    integer PRIMARY KEY DEFAULT nextval('accounts_dep.izdel_seq'::regclass),
  marka varchar(512),
  nom   varchar(512),
  massa double precision
);

CREATE TABLE accounts_dep.nomenkl (
  id    serial PRIMARY KEY,
  nom   varchar(512),
  marka char(128)
);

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

CREATE TABLE accounts_dep.vid_oper (
  id  integer PRIMARY KEY,
  vid char(128)
);
CREATE SEQUENCE accounts_dep.vid_oper_id_seq OWNED BY accounts_dep.vid_oper.id;
ALTER TABLE accounts_dep.vid_oper
  ALTER COLUMN id SET DEFAULT accounts_dep.next_unreserved_id('accounts_dep.vid_oper_id_seq');

CREATE TABLE accounts_dep.workers (
  id   serial PRIMARY KEY,
  fio  char(128),
  addr char(128)
);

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
