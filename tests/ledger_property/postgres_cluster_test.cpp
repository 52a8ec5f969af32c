// The throw-away PostgreSQL cluster the ledger's tests share: its URL is one
// that libpq's own client takes, its databases are apart from each other, and
// nothing of it is left once it is gone.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "postgres_cluster.h"

namespace pagerprog::test {
namespace {

// What psql (libpq's client) prints for one statement against `url`.
std::string psql(const std::string& url, const std::string& statement) {
    const std::string command = std::string(PostgresCluster::kBinDir) + "/psql '" + url + "' -X -q -t -A -c \"" +
                                statement + "\" 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

TEST(PostgresCluster, GivesUrlsOfSeparateDatabasesAndLeavesNothingBehind) {
    std::string dir;
    {
        PostgresCluster cluster;
        if (!cluster.skip_reason().empty()) GTEST_SKIP() << cluster.skip_reason();
        dir = cluster.dir();
        const std::string a = cluster.new_database("station_a");
        const std::string b = cluster.url(cluster.create_database("station_b"));
        EXPECT_EQ(psql(a, "CREATE TABLE t (n int); INSERT INTO t VALUES (7); SELECT current_database(), sum(n) FROM t"),
                  "station_a|7\n");
        EXPECT_EQ(psql(b, "SELECT current_database(), count(*) FROM pg_tables WHERE tablename = 't'"), "station_b|0\n");
        // Only the socket in the cluster's own folder is served, no TCP port.
        EXPECT_TRUE(std::filesystem::exists(dir + "/.s.PGSQL.5432"));
        EXPECT_EQ(psql(a, "SHOW listen_addresses"), "\n");

        // Stopped, it refuses connections as a dropped network does; started
        // again, its databases are as they were.
        cluster.stop();
        EXPECT_NE(psql(a, "SELECT 1").find("connection"), std::string::npos);
        cluster.start();
        EXPECT_EQ(psql(a, "SELECT sum(n) FROM t"), "7\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace pagerprog::test
