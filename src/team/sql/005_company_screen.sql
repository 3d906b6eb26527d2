-- Version 5: what the administrator's screen reads and does. Each function
-- refuses anyone who is not a member of the schema's owner role, whatever
-- the program shows; what an administrator does is kept in the company's
-- log beside the technicians' changes.
SET LOCAL ROLE zarvex_owner;

CREATE FUNCTION zarvex.require_administrator() RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT pg_has_role(session_user, 'zarvex_owner', 'MEMBER') THEN
    RAISE EXCEPTION 'zarvex: это может только администратор компании' USING ERRCODE = '42501';
  END IF;
END
$$;

-- Appended only: who did what to whom, from which computer (his word).
CREATE TABLE zarvex.admin_actions(
  done timestamptz NOT NULL DEFAULT now(),
  done_by name NOT NULL,
  laptop text NOT NULL CHECK (octet_length(laptop) <= 256),
  action text NOT NULL CHECK (octet_length(action) <= 64),
  subject text NOT NULL CHECK (octet_length(subject) <= 256),
  branch text NOT NULL DEFAULT '' CHECK (octet_length(branch) <= 256),
  detail text NOT NULL CHECK (octet_length(detail) <= 1024),
  seq bigint NOT NULL DEFAULT nextval('zarvex.row_seq'));
CREATE INDEX admin_actions_in_time ON zarvex.admin_actions(done);
ALTER TABLE zarvex.admin_actions ENABLE ROW LEVEL SECURITY;
ALTER TABLE zarvex.admin_actions FORCE ROW LEVEL SECURITY;
CREATE POLICY admin_actions_by_administrators ON zarvex.admin_actions FOR SELECT
  USING (pg_has_role(session_user, 'zarvex_owner', 'MEMBER'));
CREATE POLICY admin_actions_added ON zarvex.admin_actions FOR INSERT
  WITH CHECK (done_by = session_user AND pg_has_role(session_user, 'zarvex_owner', 'MEMBER'));
-- A move's record names the branches as they were then: it must not stop
-- a branch from being renamed or removed.
ALTER TABLE zarvex.site_moves DROP CONSTRAINT site_moves_to_branch_fkey;
CREATE INDEX changes_in_time ON zarvex.changes(received);
CREATE INDEX snapshots_in_time ON zarvex.snapshots(received);

CREATE FUNCTION zarvex.note_action(p_laptop text, p_action text, p_subject text, p_branch text, p_detail text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM zarvex.require_administrator();
  INSERT INTO zarvex.admin_actions(done_by, laptop, action, subject, branch, detail)
  VALUES (session_user, left(coalesce(p_laptop, ''), 128), left(coalesce(p_action, ''), 32),
          left(coalesce(p_subject, ''), 128), left(coalesce(p_branch, ''), 128), left(coalesce(p_detail, ''), 500));
END
$$;

-- Every technician the program made, with his laptops' last syncs.
CREATE FUNCTION zarvex.technicians_overview()
RETURNS TABLE(login name, branch text, role text, sees_codes boolean, active boolean, added timestamptz,
              synced timestamptz, laptops text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM zarvex.require_administrator();
  RETURN QUERY
  SELECT t.login, t.branch, t.role, t.sees_codes, t.active, t.added, max(l.synced),
         coalesce(string_agg(l.laptop, ', ' ORDER BY l.synced DESC), '')
  FROM zarvex.technicians t LEFT JOIN zarvex.laptop_syncs l ON l.login = t.login
  GROUP BY t.login ORDER BY t.active DESC, t.branch, t.login;
END
$$;

CREATE FUNCTION zarvex.branches_overview() RETURNS TABLE(name text, technicians bigint, sites bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM zarvex.require_administrator();
  RETURN QUERY
  SELECT b.name, (SELECT count(*) FROM zarvex.technicians t WHERE t.branch = b.name AND t.active),
         (SELECT count(*) FROM zarvex.sites s WHERE s.branch = b.name)
  FROM zarvex.branches b ORDER BY b.name;
END
$$;

CREATE FUNCTION zarvex.check_branch_name(p_name text) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF p_name IS NULL OR btrim(p_name) = '' THEN
    RAISE EXCEPTION 'zarvex: у филиала должно быть название' USING ERRCODE = '22023';
  END IF;
  IF p_name <> btrim(p_name) OR octet_length(p_name) > 128 OR p_name ~ '[[:cntrl:]]' THEN
    RAISE EXCEPTION 'zarvex: название филиала «%» без пробелов по краям, управляющих знаков и не длиннее 128 байт',
      p_name USING ERRCODE = '22023';
  END IF;
END
$$;

CREATE FUNCTION zarvex.add_branch(p_name text, p_laptop text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM zarvex.require_administrator();
  PERFORM zarvex.check_branch_name(p_name);
  IF EXISTS (SELECT 1 FROM zarvex.branches b WHERE b.name = p_name) THEN
    RAISE EXCEPTION 'zarvex: филиал «%» уже есть', p_name USING ERRCODE = '23505';
  END IF;
  INSERT INTO zarvex.branches VALUES (p_name);
  PERFORM zarvex.note_action(p_laptop, 'филиал добавлен', p_name, p_name, '');
END
$$;

-- Its technicians and sites go with it; laptops keep their sites (the
-- branch is only the server's).
CREATE FUNCTION zarvex.rename_branch(p_old text, p_new text, p_laptop text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM zarvex.require_administrator();
  PERFORM zarvex.check_branch_name(p_new);
  PERFORM 1 FROM zarvex.branches b WHERE b.name = p_old FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'zarvex: нет филиала «%»', p_old USING ERRCODE = '23503';
  END IF;
  IF EXISTS (SELECT 1 FROM zarvex.branches b WHERE b.name = p_new) THEN
    RAISE EXCEPTION 'zarvex: филиал «%» уже есть', p_new USING ERRCODE = '23505';
  END IF;
  INSERT INTO zarvex.branches VALUES (p_new);
  UPDATE zarvex.technicians t SET branch = p_new WHERE t.branch = p_old;
  UPDATE zarvex.sites s SET branch = p_new WHERE s.branch = p_old;
  DELETE FROM zarvex.branches b WHERE b.name = p_old;
  PERFORM zarvex.note_action(p_laptop, 'филиал переименован', p_new, p_new, p_old || ' → ' || p_new);
END
$$;

-- Only an empty one: no technician (removed ones included: their record
-- names it) and no site.
CREATE FUNCTION zarvex.remove_branch(p_name text, p_laptop text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  people bigint;
  places bigint;
BEGIN
  PERFORM zarvex.require_administrator();
  PERFORM 1 FROM zarvex.branches b WHERE b.name = p_name FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'zarvex: нет филиала «%»', p_name USING ERRCODE = '23503';
  END IF;
  SELECT count(*) INTO people FROM zarvex.technicians t WHERE t.branch = p_name;
  SELECT count(*) INTO places FROM zarvex.sites s WHERE s.branch = p_name;
  IF people > 0 OR places > 0 THEN
    RAISE EXCEPTION 'zarvex: в филиале «%» техников %, объектов %: удалить можно только пустой', p_name, people, places
      USING ERRCODE = '23503';
  END IF;
  DELETE FROM zarvex.branches b WHERE b.name = p_name;
  PERFORM zarvex.note_action(p_laptop, 'филиал удалён', p_name, p_name, '');
END
$$;

-- A field's value as the newest change the server received (for lists;
-- the laptops resolve conflicts themselves).
CREATE FUNCTION zarvex.latest_value(p_uid text, p_field text) RETURNS bytea
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT c.value FROM zarvex.changes c WHERE c.site_uid = p_uid AND c.field = p_field
  ORDER BY c.received DESC, c.seq DESC LIMIT 1
$$;

CREATE FUNCTION zarvex.sites_overview()
RETURNS TABLE(uid text, name bytea, address bytea, branch text, changed timestamptz, changed_by name,
              synced timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM zarvex.require_administrator();
  RETURN QUERY
  SELECT s.uid, coalesce(zarvex.latest_value(s.uid, 'name'), ''::bytea),
         coalesce(zarvex.latest_value(s.uid, 'address'), ''::bytea), s.branch, c.received, c.pushed_by,
         greatest(c.received, (SELECT max(n.received) FROM zarvex.snapshots n WHERE n.site_uid = s.uid))
  FROM zarvex.sites s
  LEFT JOIN LATERAL (SELECT c.received, c.pushed_by FROM zarvex.changes c WHERE c.site_uid = s.uid
                     ORDER BY c.received DESC, c.seq DESC LIMIT 1) c ON true
  ORDER BY s.branch, 2, s.uid;
END
$$;

-- The company's log, newest first: site fields changed, panels read and
-- filed, sites moved, and what administrators did. Empty filters take
-- all; the site is its uid or a piece of its name; `p_to` is exclusive.
CREATE FUNCTION zarvex.company_log(p_login text, p_branch text, p_site text, p_from timestamptz, p_to timestamptz,
                                   p_limit integer)
RETURNS TABLE(done timestamptz, done_by name, laptop text, claimed text, branch text, site_uid text, site_name bytea,
              what text, value bytea)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET jit = off AS $$
DECLARE
  site_bytes bytea := convert_to(coalesce(p_site, ''), 'UTF8');
BEGIN
  PERFORM zarvex.require_administrator();
  RETURN QUERY
  WITH chosen AS (
    SELECT s.uid, s.branch, coalesce(zarvex.latest_value(s.uid, 'name'), ''::bytea) AS name FROM zarvex.sites s
    WHERE (coalesce(p_branch, '') = '' OR s.branch = p_branch)),
  seen AS (
    SELECT * FROM chosen c
    WHERE coalesce(p_site, '') = '' OR c.uid = p_site OR position(site_bytes IN c.name) > 0)
  SELECT r.* FROM (
    SELECT c.received, c.pushed_by, c.laptop, c.technician, s.branch, s.uid, s.name, c.field, c.value
    FROM zarvex.changes c JOIN seen s ON s.uid = c.site_uid
    WHERE (coalesce(p_login, '') = '' OR c.pushed_by = p_login)
      AND (p_from IS NULL OR c.received >= p_from) AND (p_to IS NULL OR c.received < p_to)
    UNION ALL
    SELECT n.received, n.pushed_by, '', n.technician, s.branch, s.uid, s.name, 'snapshot',
           convert_to(n.kind || ' ' || n.model || ' ' || n.firmware, 'UTF8')
    FROM zarvex.snapshots n JOIN seen s ON s.uid = n.site_uid
    WHERE (coalesce(p_login, '') = '' OR n.pushed_by = p_login)
      AND (p_from IS NULL OR n.received >= p_from) AND (p_to IS NULL OR n.received < p_to)
    UNION ALL
    SELECT m.moved, m.moved_by, '', '', s.branch, s.uid, s.name, 'branch',
           convert_to(m.from_branch || ' → ' || m.to_branch, 'UTF8')
    FROM zarvex.site_moves m JOIN seen s ON s.uid = m.site_uid
    WHERE (coalesce(p_login, '') = '' OR m.moved_by = p_login)
      AND (p_from IS NULL OR m.moved >= p_from) AND (p_to IS NULL OR m.moved < p_to)
    UNION ALL
    SELECT a.done, a.done_by, a.laptop, '', a.branch, '', convert_to(a.subject, 'UTF8'), a.action,
           convert_to(a.detail, 'UTF8')
    FROM zarvex.admin_actions a
    WHERE coalesce(p_site, '') ='' AND (coalesce(p_branch, '') = '' OR a.branch = p_branch)
      AND (coalesce(p_login, '') = '' OR a.done_by = p_login OR a.subject = p_login)
      AND (p_from IS NULL OR a.done >= p_from) AND (p_to IS NULL OR a.done < p_to)) r
  ORDER BY 1 DESC
  LIMIT least(greatest(coalesce(p_limit, 1000), 1), 100000);
END
$$;

REVOKE ALL ON FUNCTION zarvex.require_administrator(), zarvex.note_action(text, text, text, text, text),
  zarvex.technicians_overview(), zarvex.branches_overview(), zarvex.check_branch_name(text),
  zarvex.add_branch(text, text), zarvex.rename_branch(text, text, text), zarvex.remove_branch(text, text),
  zarvex.latest_value(text, text), zarvex.sites_overview(),
  zarvex.company_log(text, text, text, timestamptz, timestamptz, integer) FROM PUBLIC;
-- Technicians may call them only to be refused by the check inside.
GRANT EXECUTE ON FUNCTION zarvex.require_administrator(), zarvex.note_action(text, text, text, text, text),
  zarvex.technicians_overview(), zarvex.branches_overview(), zarvex.add_branch(text, text),
  zarvex.rename_branch(text, text, text), zarvex.remove_branch(text, text), zarvex.sites_overview(),
  zarvex.company_log(text, text, text, timestamptz, timestamptz, integer)
  TO zarvex_owner, zarvex_technician, zarvex_senior, zarvex_admin;
GRANT EXECUTE ON FUNCTION zarvex.check_branch_name(text), zarvex.latest_value(text, text) TO zarvex_owner;
INSERT INTO zarvex.schema_version VALUES (5);
RESET ROLE;
