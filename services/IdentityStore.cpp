/*
 * Keeps key-to-player identities and hashed session tokens in one SQLite database, through one
 * connection and six statements prepared once and reused. Construction runs in order: open and
 * check the file, replace it and copy rows over if it is damaged, then import the JSON file.
 * Damage travels as a Damaged exception that open() turns into a false return, while other
 * failures leave as ServiceError. After construction the database calls take mutex_, because the
 * connection, the statements and the cached identity count are shared between callers.
 */
#include "services/IdentityStore.h"

#include <sqlite3.h>

#include <fstream>

#include "services/Types.h"
#include "services/Wire.h"

namespace services {

namespace {

// Runs at each open, so every statement has to tolerate existing objects. The UNIQUE on token_hash
// also gives the session lookup its index, the (player_id, id) index serves the trim to the newest
// sessions, and the expires index serves the expiry sweep.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS identities(key TEXT PRIMARY KEY NOT NULL, player_id TEXT NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS sessions(id INTEGER PRIMARY KEY, token_hash TEXT NOT NULL UNIQUE,"
    " player_id TEXT NOT NULL, expires REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS sessions_by_player ON sessions(player_id, id);"
    "CREATE INDEX IF NOT EXISTS sessions_by_expiry ON sessions(expires);";

// A prepared statement in use: reset and unbound when the scope ends.
struct Use {
    // Borrowed: close() finalizes it. The statement is shared, so two live Use objects on the same
    // one would overwrite each other's bindings.
    sqlite3_stmt* s;
    // A SELECT left on a row stays active and keeps its read open, so it must be reset even when
    // the caller returns early or throws.
    ~Use() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    // Parameters count from 1, columns from 0. SQLITE_TRANSIENT makes SQLite copy the bytes, so
    // `v` may end before step().
    Use& text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& real(int i, double v) {
        sqlite3_bind_double(s, i, v);
        return *this;
    }
    Use& integer(int i, std::int64_t v) {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    int step() { return sqlite3_step(s); }
    // A NULL column reads as an empty string. The text is fetched before its length, since the
    // fetch may convert the value and change the byte count.
    std::string column(int i) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
    }
};

[[noreturn]] void storeFail(const std::string& what) {
    throw ServiceError(Reason::Unknown, "identity store: " + what);
}

// Extended codes keep the primary code in the low byte, so the mask folds them together:
// SQLITE_CORRUPT_VTAB, 267, becomes 267 & 255 = 11, which is SQLITE_CORRUPT.
bool damageCode(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

// A name next to `file` that no file has yet: FILE.SUFFIX, FILE.SUFFIX-2, ...
std::filesystem::path unusedName(const std::filesystem::path& file, const std::string& suffix) {
    std::filesystem::path p = file.string() + "." + suffix;
    for (int n = 2; std::filesystem::exists(p); ++n) p = file.string() + "." + suffix + "-" + std::to_string(n);
    return p;
}

// Signals that the file's content is at fault, as opposed to a full disk or a lock. It is not a
// ServiceError, so open() can tell the two apart.
struct Damaged {
    std::string why;
};

}  // namespace

// A failure to create the directory is ignored here, because opening the file then fails and
// reports the error.
IdentityStore::IdentityStore(IdentityStoreDesc desc) : desc_(std::move(desc)) {
    if (!desc_.file.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(desc_.file.parent_path(), ec);
    }
    std::string why;
    if (!open(desc_.file, why)) keepAside(why);
    // Comes after any salvage, so for a key found in both places the salvaged player stays and the
    // JSON entry is skipped.
    if (!desc_.file.empty()) importJson(desc_.file.parent_path() / "identities.json");
}

IdentityStore::~IdentityStore() {
    close();
}

void IdentityStore::log(const std::string& line) const {
    if (desc_.log) desc_.log(line);
}

// Runs SQL that returns no rows of interest. The message is copied and SQLite's buffer freed
// before either throw.
void IdentityStore::exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    std::string text = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    if (rc == SQLITE_OK) return;
    if (damageCode(rc)) throw Damaged{text};
    storeFail(text);
}

sqlite3_stmt* IdentityStore::prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = sqlite3_errmsg(db_);
        // CREATE TABLE IF NOT EXISTS accepts a table of the same name with other columns. The
        // mismatch first shows here as SQLITE_ERROR, and such a file is treated like a damaged
        // one.
        if (damageCode(rc) || rc == SQLITE_ERROR) throw Damaged{"unexpected schema: " + text};
        storeFail(text);
    }
    return s;
}

// False with `why` when the file is damaged; throws when it cannot be opened at all.
bool IdentityStore::open(const std::filesystem::path& file, std::string& why) {
    std::string name = file.empty() ? ":memory:" : file.string();
    // NOMUTEX turns off SQLite's own locking of the connection, so mutex_ is what keeps two
    // threads out of it.
    int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It carries the message and
        // still has to be closed, so the text is read first.
        std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        if (damageCode(rc)) {
            why = text;
            return false;
        }
        storeFail("cannot open " + name + ": " + text);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        // A sound file yields the single row "ok"; otherwise the first row describes a problem.
        // The check precedes the schema so that no tables are added to a file that fails it.
        if (std::string verdict = single("PRAGMA quick_check"); verdict != "ok")
            throw Damaged{"quick check: " + verdict.substr(0, 200)};
        exec(kSchema);
        findIdentity_ = prepare("SELECT player_id FROM identities WHERE key = ?1");
        insertIdentity_ = prepare("INSERT INTO identities(key, player_id) VALUES (?1, ?2)");
        insertSession_ = prepare("INSERT INTO sessions(token_hash, player_id, expires) VALUES (?1, ?2, ?3)");
        trimSessions_ = prepare(
            "DELETE FROM sessions WHERE player_id = ?1 AND id NOT IN"
            " (SELECT id FROM sessions WHERE player_id = ?1 ORDER BY id DESC LIMIT ?2)");
        findSession_ = prepare("SELECT player_id, expires FROM sessions WHERE token_hash = ?1");
        expire_ = prepare("DELETE FROM sessions WHERE expires < ?1");
        // Counted once, then kept up to date by salvage, import and signIn, so that the cap test
        // needs no table scan.
        identities_ = std::stoull(single("SELECT count(*) FROM identities"));
    } catch (const Damaged& d) {
        close();
        why = d.why;
        return false;
    } catch (...) {
        // When the constructor throws, the destructor does not run, so the handle must be closed
        // here.
        close();
        throw;
    }
    return true;
}

// The first column of the first row of a one-off query, as text.
std::string IdentityStore::single(const char* sql) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    std::string out;
    if (rc == SQLITE_ROW) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        out = p ? p : "";
    }
    // Taken before the finalize, which can replace the connection's last error.
    std::string text = sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) {
        if (damageCode(rc)) throw Damaged{text};
        storeFail(text);
    }
    return out;
}

// May run twice, after a failed open and again on destruction: finalizing null does nothing, and
// the pointers are cleared. Statements go first because they belong to the connection.
void IdentityStore::close() {
    for (sqlite3_stmt** s :
         {&findIdentity_, &insertIdentity_, &insertSession_, &trimSessions_, &findSession_, &expire_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Relies on open() having closed the connection before it returned false. If the rename fails this
// throws, so no new store is made over the old file.
void IdentityStore::keepAside(const std::string& why) {
    if (desc_.file.empty()) storeFail("the in-memory store failed: " + why);
    std::filesystem::path aside = unusedName(desc_.file, "damaged");
    std::error_code ec;
    std::filesystem::rename(desc_.file, aside, ec);
    if (ec) storeFail("cannot keep the damaged store aside: " + ec.message());
    // SQLite finds these files by the database's name plus a suffix. Moving them under the
    // matching new name keeps them with the old data and away from the new store.
    for (const char* part : {"-wal", "-shm"}) {
        std::filesystem::path extra = desc_.file.string() + part;
        if (std::filesystem::exists(extra)) std::filesystem::rename(extra, aside.string() + part, ec);
    }
    log("Identity store " + desc_.file.string() + " is damaged (" + printable(why) + "): kept aside as " +
        aside.string() + ", starting a new store");
    std::string again;
    // A second failure throws instead of setting files aside again, so this cannot loop.
    if (!open(desc_.file, again)) storeFail("the new store is damaged too: " + again);
    salvage(aside);
}

// Copies what can still be read of the identities of a damaged store. Rows are looked up one
// by one (a scan stops at the first bad page); identities were added with rising row ids and
// never removed, so the lookups end after a long run of misses.
void IdentityStore::salvage(const std::filesystem::path& aside) {
    sqlite3* old = nullptr;
    sqlite3_stmt* row = nullptr;
    std::size_t copied = 0;
    // writable_schema lets SQLite read a file shorter than its header says (only this connection,
    // which is read-only).
    if (sqlite3_open_v2(aside.c_str(), &old, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_exec(old, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(old, "SELECT key, player_id FROM identities WHERE rowid = ?1", -1, &row, nullptr) ==
            SQLITE_OK) {
        exec("BEGIN IMMEDIATE");
        constexpr std::int64_t kMaxMisses = 5000;
        // With rows 1 to 20, ids 21 to 5020 all miss and the loop ends; a gap shorter than 5000 is
        // crossed. A read error counts as a miss too, which is how bad pages are stepped over.
        for (std::int64_t id = 1, misses = 0; misses < kMaxMisses; ++id) {
            Use get{row};
            if (get.integer(1, id).step() != SQLITE_ROW) {
                ++misses;
                continue;
            }
            misses = 0;
            std::string key = get.column(0), player = get.column(1);
            if (key.size() != 64 || player.empty() || player.size() > 64 || !isDisplayText(player)) continue;
            Use ins{insertIdentity_};
            // A row that breaks a UNIQUE rule fails alone; the transaction and the rows before it
            // stay.
            if (ins.text(1, key).text(2, player).step() == SQLITE_DONE) ++copied;
        }
        exec("COMMIT");
    }
    // Both calls accept null, so this also covers an open or prepare that failed above.
    sqlite3_finalize(row);
    sqlite3_close_v2(old);
    identities_ += copied;
    if (copied) log("Identity store: copied " + std::to_string(copied) + " identities from the damaged store");
}

void IdentityStore::importJson(const std::filesystem::path& json) {
    if (!std::filesystem::exists(json)) return;
    std::ifstream in(json);
    // With exceptions off, a syntax error gives a discarded value, which the next test turns into
    // the "damaged" name.
    wire::json doc = wire::json::parse(in, nullptr, false);
    bool good = !doc.is_discarded() && doc.is_object() && doc.contains("identities") &&
                doc["identities"].is_array();
    std::size_t imported = 0;
    if (good) {
        exec("BEGIN IMMEDIATE");
        for (const auto& e : doc["identities"]) {
            if (!e.is_object()) continue;
            auto k = e.find("key"), p = e.find("playerId");
            if (k == e.end() || !k->is_string() || p == e.end() || !p->is_string()) continue;
            const auto& key = k->get_ref<const std::string&>();
            const auto& player = p->get_ref<const std::string&>();
            if (key.size() != 64 || player.empty() || player.size() > 64 || !isDisplayText(player)) continue;
            Use find{findIdentity_};
            // Known keys are skipped, so importing the same file again adds nothing twice. Of two
            // entries with one key the first wins, since its row is already visible inside this
            // transaction.
            if (find.text(1, key).step() == SQLITE_ROW) continue;
            Use ins{insertIdentity_};
            if (ins.text(1, key).text(2, player).step() == SQLITE_DONE) ++imported;
        }
        exec("COMMIT");
        identities_ += imported;
    }
    // Renaming the file is what makes the import happen once: the next start finds no file under
    // the old name.
    std::filesystem::path moved = unusedName(json, good ? "imported" : "damaged");
    std::error_code ec;
    std::filesystem::rename(json, moved, ec);
    if (good)
        log("Identity store: imported " + std::to_string(imported) + " identities from " + json.string());
    else
        log("Identity store: " + json.string() + " is damaged: kept aside as " + moved.string());
}

// Finds or adds the player, adds the session and trims old ones between BEGIN IMMEDIATE and
// COMMIT. IMMEDIATE takes the write lock before the lookup, so no other connection can add the key
// between the read and the insert.
std::string IdentityStore::signIn(const std::string& key, const std::string& newPlayerId,
                                  const std::string& tokenHash, double expires, std::size_t maxIdentities) {
    std::lock_guard lock(mutex_);
    auto fail = [&](const char* what) { storeFail(std::string(what) + ": " + sqlite3_errmsg(db_)); };
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot begin");
    bool created = false;
    std::string player;
    try {
        {
            Use find{findIdentity_};
            int rc = find.text(1, key).step();
            if (rc == SQLITE_ROW)
                player = find.column(0);
            else if (rc != SQLITE_DONE)
                fail("cannot read");
        }
        // Empty means the lookup found no row. The cap applies only on this path: with 2
        // identities and a maximum of 2, a new key is refused while both known keys still sign in.
        if (player.empty()) {
            if (identities_ >= maxIdentities) throw ServiceError(Reason::RateLimited, "identity store is full");
            Use ins{insertIdentity_};
            if (ins.text(1, key).text(2, newPlayerId).step() != SQLITE_DONE) fail("cannot add the identity");
            player = newPlayerId;
            created = true;
        }
        {
            Use ins{insertSession_};
            if (ins.text(1, tokenHash).text(2, player).real(3, expires).step() != SQLITE_DONE)
                fail("cannot add the session");
        }
        {
            // Runs after the insert so that the new session, having the highest id, is among those
            // kept. With a limit of 5, a sixth sign-in deletes the player's oldest session.
            Use trim{trimSessions_};
            if (trim.text(1, player).integer(2, static_cast<std::int64_t>(desc_.maxSessionsPerPlayer)).step() !=
                SQLITE_DONE)
                fail("cannot trim sessions");
        }
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot commit");
    } catch (...) {
        // Unwinding has already reset the statements by now, and fail() copied the error text
        // before this call could change it.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Raised only after the commit, so a rolled-back sign-in leaves the count equal to the table.
    if (created) ++identities_;
    return player;
}

std::optional<std::string> IdentityStore::sessionPlayer(const std::string& tokenHash, double now) {
    std::lock_guard lock(mutex_);
    Use find{findSession_};
    if (find.text(1, tokenHash).step() != SQLITE_ROW) return std::nullopt;
    // The same strict comparison as the sweep's: a session expiring at 100 is still valid at 100
    // and gone at 100.5.
    if (sqlite3_column_double(find.s, 1) < now) return std::nullopt;
    return find.column(0);
}

std::optional<std::string> IdentityStore::playerOf(const std::string& key) {
    std::lock_guard lock(mutex_);
    Use find{findIdentity_};
    if (find.text(1, key).step() != SQLITE_ROW) return std::nullopt;
    return find.column(0);
}

// Reclaims rows. sessionPlayer() tests the expiry itself, so how often this runs affects the
// table's size, not who is signed in.
void IdentityStore::expireSessions(double now) {
    std::lock_guard lock(mutex_);
    Use del{expire_};
    del.real(1, now).step();
}

std::size_t IdentityStore::identityCount() {
    std::lock_guard lock(mutex_);
    return identities_;
}

std::size_t IdentityStore::sessionCount() {
    std::lock_guard lock(mutex_);
    return std::stoull(single("SELECT count(*) FROM sessions"));
}

}  // namespace services
