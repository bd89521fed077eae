// A lost connection: the program notices it, says so once, connects again at the next action
// (its prepared statements prepared again), writes nothing half, and an action that fails
// because the server is still away says so instead of showing an empty list.
#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/gui_services.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "shift/shift_record.h"
#include "tests/support/private_cluster.h"
#include "tests/support/record_values.h"
#include "tests/support/test_support.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const QDate kDay(2024, 3, 5);
const QString kLostStart = QStringLiteral("Связь с сервером базы данных потеряна");
const QString kAwayStart = QStringLiteral("Нет связи с сервером базы данных");

int addRecord(Connection& c, int worker, int oper, int hours) {
    return c
        .scalar("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, "
                "vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values ('2024-03-05', 1, "
                ":w, 501, :o, 2.5, 10, 1, 0, :t, 'no', '2024-03-05', 0, 0, 0, 0, 0, 0) returning id",
                {{"w", worker}, {"o", oper}, {"t", hours}})
        .toInt();
}

struct SmallPlant {
    int worker = 0, oper = 0;
    explicit SmallPlant(Connection& c) {
        worker = c.scalar("insert into cmn_contractor.person (s_caption) values ('Иванов И.И.') returning id").toInt();
        c.exec(
            "insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values (501, 'СТ-120', 6, 1)");
        const int kind = c.scalar("insert into accounts_dep.vid_oper (vid) values ('Сборка') returning id").toInt();
        oper =
            c.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, 0, 501, 0) returning id",
                     {{"k", kind}})
                .toInt();
        c.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, 2.5)", {{"o", oper}});
    }
};

bool startsWith(const Message& m, const QString& start) { return m.text.startsWith(start); }

// The program's data module on a database (reached through the port the program is given), with
// one shift record of kDay and the shift log open on it.
struct OneRecordLog {
    ScriptedMessenger messenger;
    ConnectedDataModule dm;
    Dataset& log;
    explicit OneRecordLog(const QString& database) : dm(database), log(dm.Smena1) {
        // arranged as the cluster's superuser: the desks' role writes no people of the host ERP
        SmallPlant plant(*connectToCluster(database));
        addRecord(dm.ADO_DB, plant.worker, plant.oper, 4);
        log.setParam("data", kDay);
        log.open();
    }
    // Reading the log again fails with the kind of error the user is told, and leaves no list.
    void expectReadFails(DbError::Kind kind) {
        try {
            log.reopen();
            ADD_FAILURE() << "a log was read without a server";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), kind) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith(kind == DbError::Kind::ServerAway ? kAwayStart : kLostStart))
                << e.text().toStdString();
        }
        EXPECT_FALSE(log.isOpen()) << "no empty list stands for a failed read";
    }
};

// A network between the program and its server that can be cut: forwards every connection made to
// port() to the server, and cut() drops the forwarded ones at once, with no word from the server
// (unlike a session the server ends, which says why before it closes).
class CuttableLink {
public:
    explicit CuttableLink(int serverPort) : serverPort_(serverPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(listener_, 8) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~CuttableLink() {
        done_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    void cut() {
        const int wanted = cuts_.load() + 1;
        cutWanted_ = wanted;
        while (cuts_.load() < wanted)
            QThread::msleep(5);
    }

private:
    int connectToServer() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(serverPort_));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void closeAll() {
        for (const int fd : fds_) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
        fds_.clear();
    }
    void run() {
        while (!done_) {
            if (cutWanted_.load() > cuts_.load()) {
                closeAll();
                cuts_ = cutWanted_.load();
            }
            std::vector<pollfd> polled{{listener_, POLLIN, 0}};
            for (const int fd : fds_)
                polled.push_back({fd, POLLIN, 0});
            if (::poll(polled.data(), polled.size(), 10) <= 0)
                continue;
            if (polled[0].revents & POLLIN) {
                const int client = ::accept(listener_, nullptr, nullptr);
                const int server = client >= 0 ? connectToServer() : -1;
                if (server >= 0) {
                    fds_.push_back(client);
                    fds_.push_back(server);
                } else if (client >= 0) {
                    ::close(client);
                }
            }
            // fds_ holds pairs: client, server; what one side sends goes to the other.
            for (size_t i = 1; i < polled.size(); ++i) {
                if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const size_t k = i - 1, partner = k ^ 1U;
                char buf[16384];
                const ssize_t n = ::read(fds_[k], buf, sizeof buf);
                if (n <= 0 || ::write(fds_[partner], buf, static_cast<size_t>(n)) != n) {
                    const size_t first = k & ~size_t{1};
                    ::close(fds_[first]);
                    ::close(fds_[first + 1]);
                    fds_.erase(fds_.begin() + static_cast<std::ptrdiff_t>(first),
                               fds_.begin() + static_cast<std::ptrdiff_t>(first + 2));
                    break; // indexes moved: poll again
                }
            }
        }
        closeAll();
    }

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fds_;
    std::atomic<bool> done_{false};
    std::atomic<int> cutWanted_{0}, cuts_{0};
    std::thread thread_;
};
} // namespace

class ConnectionLossTest : public ::testing::Test {
protected:
    AppHarness h;
    SmallPlant plant{h.db.sql()};
    TForm1& w() { return *h.forms->Form1; }
    TDataModule6& dm() { return *h.forms->DataModule6; }

    void SetUp() override {
        ASSERT_TRUE(h.connected);
        w().FormActivate();
        h.messenger.clear();
    }
    // Ends the program's server session, as a restarted server or a dropped network does.
    void dropProgramsSession() {
        ASSERT_EQ(h.db.scalar("select count(pg_terminate_backend(pid)) from pg_stat_activity where datname="
                              "current_database() and pid<>pg_backend_pid()")
                      .toInt(),
                  1);
        // the server ends the session asynchronously
        for (int i = 0; i < 200 && h.db.scalar("select count(*) from pg_stat_activity where datname="
                                               "current_database() and pid<>pg_backend_pid()")
                                           .toInt() > 0;
             ++i)
            QThread::msleep(10);
    }
};

TEST_F(ConnectionLossTest, TheLossIsSaidOnceAndTheNextActionGoesOn) {
    addRecord(h.db.sql(), plant.worker, plant.oper, 4);
    dropProgramsSession();
    w().Button8->click(); // refresh
    ASSERT_EQ(h.messenger.messages.size(), 1u) << h.messenger.texts().join('\n').toStdString();
    EXPECT_TRUE(startsWith(h.messenger.messages[0], kLostStart)) << h.messenger.messages[0].text.toStdString();
    EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
    // the next action connects again and reads the log through its statements prepared anew
    w().Button8->click();
    EXPECT_EQ(h.messenger.messages.size(), 1u) << h.messenger.texts().join('\n').toStdString();
    EXPECT_EQ(dm().Smena1.recordCount(), 1);
    EXPECT_EQ(w().DBGrid2->cellText(0, "fio"), "Иванов И.И.");
    // and again after a second loss, on another path (switching shifts reads a log)
    dropProgramsSession();
    h.messenger.clear();
    w().RadioButton2->click();
    w().RadioButton1->click();
    EXPECT_EQ(dm().Smena1.recordCount(), 1);
    EXPECT_LE(h.messenger.messages.size(), 1u);
}

TEST_F(ConnectionLossTest, ASaveThatMeetsTheLossWritesNothingAndTheNextSaveWritesAll) {
    dropProgramsSession();
    ShiftRecord r;
    r.workerId = plant.worker;
    r.productId = 501;
    r.operId = plant.oper;
    r.price = *Decimal::parse(u"2.5");
    r.quantity = r.rejects = QStringLiteral("1");
    r.hours = QStringLiteral("3");
    r.date = kDay;
    try {
        saveShiftRecord(dm().ADO_DB, asSaved(r, 0, kDay));
        ADD_FAILURE() << "the save went through a dropped session";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.text().toStdString();
    }
    EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena").toInt(), 0);
    EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.h_tabel").toInt(), 0);
    EXPECT_EQ(saveShiftRecord(dm().ADO_DB, asSaved(r, 0, kDay)), Outcome::Saved);
    EXPECT_EQ(h.db.scalar("select d5 from accounts_dep.h_tabel").toInt(), 3);
    // the new session reads dates day first as the first did
    EXPECT_EQ(dm().ADO_DB.scalar("select '05.03.2024'::date").toDate(), kDay);
}

TEST_F(ConnectionLossTest, TheBuildStampCheckTellsTheLossOnceAndGoesOn) {
    dropProgramsSession();
    guarded(h.messenger, [&] { w().Timer1Timer(); }); // as the timer runs it
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_TRUE(startsWith(h.messenger.messages[0], kLostStart)) << h.messenger.messages[0].text.toStdString();
    // back: the check works again and still ends a program older than the database
    h.db.exec("update accounts_dep.ver set d=20990101, t=0");
    guarded(h.messenger, [&] { w().Timer1Timer(); }); // as the timer runs it
    EXPECT_EQ(h.messenger.messages.size(), 2u);
    EXPECT_GE(h.terminateCalls, 1);
}

// The server stopped and started again under a running program, on a cluster of this test alone.
TEST(ServerRestart, ActionsSayTheServerIsAwayAndWorkAgainOnceItIsBack) {
    PrivateCluster cluster;
    ASSERT_TRUE(cluster.ready()) << cluster.failure().toStdString();
    const QByteArray sharedPort = qgetenv(kPortOverrideEnv);
    const auto restore = qScopeGuard([&] { qputenv(kPortOverrideEnv, sharedPort); });
    qputenv(kPortOverrideEnv, QByteArray::number(cluster.port()));

    OneRecordLog program(PrivateCluster::database());
    Dataset& log = program.log;
    TDataModule6& dm = program.dm;
    ASSERT_EQ(log.recordCount(), 1);

    ASSERT_TRUE(cluster.stop()) << cluster.failure().toStdString();
    program.expectReadFails(DbError::Kind::ConnectionLost);
    program.expectReadFails(DbError::Kind::ServerAway);
    EXPECT_THROW(dm.ADO_DB.exec("update accounts_dep.smena set time=5"), DbError);

    ASSERT_TRUE(cluster.start()) << cluster.failure().toStdString();
    log.open();
    EXPECT_EQ(log.recordCount(), 1);
    EXPECT_EQ(log.asInt("time"), 4);
    EXPECT_EQ(dm.ADO_DB.exec("update accounts_dep.smena set time=5"), 1);
    EXPECT_EQ(dm.ADO_DB.scalar("select '13.03.2024'::date").toDate(), QDate(2024, 3, 13));
}

// The network drops under a running program: no word from the server, only a connection that is
// gone. The program notices the loss all the same, and the next action connects again.
TEST(NetworkDrop, ALinkCutWithoutAWordIsNoticedAndTheNextActionConnectsAgain) {
    TestDb db;
    const QByteArray sharedPort = qgetenv(kPortOverrideEnv);
    CuttableLink link(sharedPort.toInt());
    ASSERT_GT(link.port(), 0);
    const auto restore = qScopeGuard([&] { qputenv(kPortOverrideEnv, sharedPort); });
    qputenv(kPortOverrideEnv, QByteArray::number(link.port()));

    OneRecordLog program(db.name());
    Dataset& log = program.log;
    TDataModule6& dm = program.dm;
    ASSERT_EQ(log.recordCount(), 1);

    link.cut();
    program.expectReadFails(DbError::Kind::ConnectionLost);
    // the link works again for new connections: the next action reconnects and reads
    log.open();
    EXPECT_EQ(log.recordCount(), 1);
    EXPECT_EQ(dm.ADO_DB.exec("update accounts_dep.smena set time=5"), 1);
    EXPECT_EQ(db.scalar("select time from accounts_dep.smena").toInt(), 5);
}
