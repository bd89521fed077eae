/*
 * Builds a throwaway PostgreSQL cluster in a temporary folder by running bash scripts. Each script
 * is prefixed with a prelude that picks the newest installed server binaries and runs commands as
 * the postgres user when the process is root. The constructor initialises the data folder, writes
 * its port and socket settings, starts the server and loads the schema and the desk role. stop,
 * start and the destructor then drive pg_ctl on that same folder. Every script goes through run,
 * which stores the reason of a failing one in failure_; ready_ tells whether some constructor
 * attempt succeeded.
 */
#include "tests/support/private_cluster.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
// Runs as the postgres system user when the tests run as root (the server refuses root).
const char* const kPrelude = R"SH(set -eu
bindir="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)"
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
)SH";
} // namespace

PrivateCluster::PrivateCluster(Tls tls) {
    // Without a folder no script runs, ready_ stays false and the reason is left in failure_.
    if (!dir_.isValid()) {
        failure_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString data = dir_.path() + QStringLiteral("/data");
    // A port apart from the shared clusters; the next ones are tried when it is taken.
    for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
        // The process id spreads the port, and each retry moves 101 further. For pid 1000, attempt
        // 0 gives 56000 + 7000 % 3000 = 57000, and attempt 1 gives 56000 + 7101 % 3000 = 57101.
        // The result always lies in 56000..58999.
        port_ = 56000 + static_cast<int>((QCoreApplication::applicationPid() * 7 + attempt * 101LL) % 3000);
        // initdb runs only while PG_VERSION is missing, so a retry keeps the data folder and only
        // replaces the port line. With TLS, pg_hba admits TCP only over TLS with a password. psql
        // connects through the unix socket in the data folder, which pg_hba leaves trusted.
        const QString script = QStringLiteral(R"SH(
dir='%1'; data='%2'; port=%3; schema='%4'; tls=%5; desk_role='%6'
if [ ! -s "$data/PG_VERSION" ]; then
  mkdir -p "$data"
  if [ "$(id -u)" = 0 ]; then chown -R postgres:postgres "$dir"; fi
  chmod 700 "$data"
  as_pg "$bindir/initdb" -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 --auth-local=trust \
    --auth-host=trust >/dev/null
  if [ "$tls" = 1 ]; then
    openssl req -new -x509 -days 2 -nodes -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
      -keyout "$data/server.key" -out "$data/server.crt" >/dev/null 2>&1
    chmod 600 "$data/server.key"
    if [ "$(id -u)" = 0 ]; then chown postgres:postgres "$data/server.key" "$data/server.crt"; fi
    printf 'ssl = on\nssl_cert_file = %s\nssl_key_file = %s\n' "'server.crt'" "'server.key'" >>"$data/postgresql.conf"
    printf 'local all all trust\nhostssl all all 127.0.0.1/32 scram-sha-256\nhostnossl all all 127.0.0.1/32 reject\n' \
      >"$data/pg_hba.conf"
  fi
fi
sed -i '/^port = /d' "$data/postgresql.conf"
cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$data'
fsync = off
port = $port
CONF
as_pg "$bindir/pg_ctl" -D "$data" -l "$data/server.log" -w -t 30 start >/dev/null
as_pg psql -X -q -h "$data" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
  -c "create role sys login superuser password 'tumbrex'" -c "create database tabel_private" >/dev/null
as_pg psql -X -q -h "$data" -p "$port" -U sys -d tabel_private -v ON_ERROR_STOP=1 -f "$schema" >/dev/null
as_pg psql -X -q -h "$data" -p "$port" -U sys -d tabel_private -v ON_ERROR_STOP=1 -v role="$desk_role" \
  -v password="$desk_role" -f "$(dirname "$schema")/desk-role.sql" >/dev/null
)SH")
                                   .arg(dir_.path(), data)
                                   .arg(port_)
                                   .arg(QStringLiteral(TABEL_SOURCE_DIR "/db/schema.sql"))
                                   .arg(tls == Tls::Required ? 1 : 0)
                                   .arg(qEnvironmentVariable("TABEL_PGUSER", QStringLiteral("tabel_desk")));
        // A failed attempt stops whatever server it may have started, so the next attempt's start
        // on the same data folder begins from a stopped server.
        ready_ = run(script);
        if (!ready_)
            run(QStringLiteral("as_pg \"$bindir/pg_ctl\" -D '%1' -m immediate stop >/dev/null 2>&1 || true").arg(data));
    }
}

// Immediate stop is enough because dir_, and the data folder with it, is deleted right after this
// body. Errors are ignored, so a server that never started does no harm.
PrivateCluster::~PrivateCluster() {
    run(QStringLiteral("as_pg \"$bindir/pg_ctl\" -D '%1/data' -m immediate stop >/dev/null 2>&1 || true")
            .arg(dir_.path()));
}

// Returns only once the server is down (-w), or false with the reason in failure_.
bool PrivateCluster::stop() {
    return run(QStringLiteral("as_pg \"$bindir/pg_ctl\" -D '%1/data' -m fast -w stop >/dev/null").arg(dir_.path()));
}

// Starts again on the same data folder, port and log, and waits up to 30 seconds until the server
// accepts connections.
bool PrivateCluster::start() {
    return run(QStringLiteral("as_pg \"$bindir/pg_ctl\" -D '%1/data' -l '%1/data/server.log' -w -t 30 start >/dev/null")
                   .arg(dir_.path()));
}

// With set -eu from the prelude, the first failing command ends the script. A timeout after two
// minutes or a non-zero exit stores the reason in failure_ (stderr, or "timed out") and returns
// false.
bool PrivateCluster::run(const QString& script) {
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromLatin1(kPrelude) + script});
    if (!p.waitForFinished(120000)) {
        failure_ = QStringLiteral("timed out");
        p.kill();
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        failure_ = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}
