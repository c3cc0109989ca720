/*
 * Sets up ODBC data sources through an installer library opened at run time. A request takes the
 * lock, loads the library if need be and looks up the driver's registered entry; then either the
 * installer does the work or WriteDataSource writes the ini entries itself. The path, the loaded
 * library and the load flag are shared state under g_mutex, which is held for the whole request
 * because the installer's configuration mode is shared as well.
 */
#include "odbc_installer.h"

#include <dlfcn.h>
#include <strings.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <odbcinst.h>

namespace qdb_odbc {
namespace {

const char kDefaultInstaller[] = "libodbcinst.so.2";

// unique_ptr does not call its deleter for a null pointer, so a failed dlopen never reaches
// dlclose.
struct LibraryCloser {
    void operator()(void *library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

// RTLD_NOW makes a library with unresolved symbols fail here instead of at a later call.
Library OpenLibrary(const char *path) { return Library(dlopen(path, RTLD_NOW | RTLD_LOCAL)); }

template <typename Function> bool Resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The installer's entry points, resolved from one loaded library.
struct Installer {
    // The function pointers below are valid only while this handle keeps the library loaded, so
    // they live and die together.
    Library library;
    decltype(&SQLConfigDataSource) configDataSource = nullptr;
    decltype(&SQLSetConfigMode) setConfigMode = nullptr;
    decltype(&SQLWriteDSNToIni) writeDsnToIni = nullptr;
    decltype(&SQLWritePrivateProfileString) writeProfileString = nullptr;
    decltype(&SQLGetPrivateProfileString) getProfileString = nullptr;
};

std::mutex g_mutex;
std::string g_installerPath = kDefaultInstaller;
std::unique_ptr<Installer> g_installer;
bool g_loadTried = false;

// The installer, loaded on first use; nullptr when it is missing. Caller holds g_mutex.
Installer *LoadedInstaller()
{
    // A failed load is remembered too: later requests get nullptr at once, without another dlopen.
    if (g_loadTried)
        return g_installer.get();
    g_loadTried = true;
    auto installer = std::make_unique<Installer>();
    installer->library = OpenLibrary(g_installerPath.c_str());
    void *library = installer->library.get();
    // All five entry points or none: if one is missing, the local installer is destroyed and its
    // library closed, so callers need not test single pointers.
    if (library && Resolve(library, "SQLConfigDataSource", installer->configDataSource) &&
        Resolve(library, "SQLSetConfigMode", installer->setConfigMode) &&
        Resolve(library, "SQLWriteDSNToIni", installer->writeDsnToIni) &&
        Resolve(library, "SQLWritePrivateProfileString", installer->writeProfileString) &&
        Resolve(library, "SQLGetPrivateProfileString", installer->getProfileString))
        g_installer = std::move(installer);
    return g_installer.get();
}

std::string DriverEntry(const Installer &installer, const char *driver, const char *key)
{
    // The default is empty, so a missing entry and an empty one both come back as an empty string.
    char value[4096] = "";
    const int length = installer.getProfileString(driver, key, "", value, sizeof value, "ODBCINST.INI");
    return length > 0 ? std::string(value, static_cast<size_t>(length)) : std::string();
}

bool HasUsableSetup(const std::string &setupPath)
{
    if (setupPath.empty())
        return false;
    // Opened just for this check and closed on return. A setup library that is named but cannot be
    // loaded counts as no setup, which leads to WriteDataSource.
    Library setup = OpenLibrary(setupPath.c_str());
    return setup && dlsym(setup.get(), "ConfigDSN") != nullptr;
}

bool SameKey(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

typedef std::vector<std::pair<std::string, std::string>> Attributes;

void AddPair(Attributes &pairs, const std::string &text)
{
    // The first "=" splits, so a value may hold more of them: "DBQ=/a=b" gives DBQ and "/a=b". A
    // text without "=" or with an empty key is dropped.
    const size_t equals = text.find('=');
    if (equals != std::string::npos && equals > 0)
        pairs.emplace_back(text.substr(0, equals), text.substr(equals + 1));
}

Attributes ParseAttributes(const char *list)
{
    std::vector<std::string> texts;
    // Each step skips a text and its zero byte; the empty text at the end of the list stops the
    // loop. Without that second zero byte the loop would read past the list.
    for (const char *text = list; *text; text += texts.back().size() + 1)
        texts.emplace_back(text);
    Attributes pairs;
    if (texts.size() == 1) {
        // One text: the pairs are separated by ";".
        const std::string &all = texts.front();
        // "A=1;B=2" gives the pieces 0 to 3 and 4 to 7, then start is 8 and the loop ends. A
        // trailing ";" yields one empty piece, which AddPair drops.
        for (size_t start = 0; start <= all.size();) {
            size_t end = all.find(';', start);
            if (end == std::string::npos)
                end = all.size();
            AddPair(pairs, all.substr(start, end - start));
            start = end + 1;
        }
    } else {
        // With two or more texts a ";" is not a separator and stays part of the value.
        for (const std::string &text : texts)
            AddPair(pairs, text);
    }
    return pairs;
}

// The key a well-known Linux driver reads where it names an attribute otherwise.
const char *DriverKeyAlias(const std::string &driverLibrary, const std::string &key)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    const std::string file = driverLibrary.substr(driverLibrary.find_last_of('/') + 1);
    if (file.find("psqlodbc") != std::string::npos) {
        if (SameKey(key, "Server"))
            return "Servername";
        if (SameKey(key, "UID"))
            return "Username";
    } else if (file.find("mdbodbc") != std::string::npos) {
        if (SameKey(key, "DBQ"))
            return "Database";
    }
    return nullptr;
}

bool IsPasswordKey(const std::string &key) { return SameKey(key, "PWD") || SameKey(key, "Password"); }

// Puts the installer back into its normal mode however the writes end.
class ConfigModeScope {
public:
    // Keeps a reference, so the installer must outlive the scope; g_mutex, held by the caller,
    // sees to that.
    ConfigModeScope(const Installer &installer, UWORD mode) : m_installer(installer)
    {
        m_ok = m_installer.setConfigMode(mode);
    }
    ~ConfigModeScope() { m_installer.setConfigMode(ODBC_BOTH_DSN); }
    ConfigModeScope(const ConfigModeScope &) = delete;
    ConfigModeScope &operator=(const ConfigModeScope &) = delete;

    bool ok() const { return m_ok; }

private:
    const Installer &m_installer;
    bool m_ok;
};

// What the driver's setup would do for an added data source.
bool WriteDataSource(const Installer &installer, WORD request, const char *driver, const std::string &driverLibrary,
                     const char *attributes)
{
    // Requests other than the two kinds of adding are refused before anything is written.
    UWORD mode;
    if (request == ODBC_ADD_DSN)
        mode = ODBC_USER_DSN;
    else if (request == ODBC_ADD_SYS_DSN)
        mode = ODBC_SYSTEM_DSN;
    else
        return false;

    const Attributes pairs = ParseAttributes(attributes);
    std::string dsn;
    // The whole list is read before the first write, so a refused request leaves the ini files
    // untouched. If DSN occurs twice, the last one counts.
    for (const auto &pair : pairs) {
        if (SameKey(pair.first, "CREATE_DB") || SameKey(pair.first, "CREATE_SYSDB"))
            return false;
        if (SameKey(pair.first, "DSN"))
            dsn = pair.second;
    }
    if (dsn.empty())
        return false;

    // The mode selects the user's or the system's odbc.ini for the writes below, so it has to be
    // set before them.
    ConfigModeScope scope(installer, mode);
    if (!scope.ok() || !installer.writeDsnToIni(dsn.c_str(), driver))
        return false;
    // A failed write ends the loop at once; keys written before it stay in the file.
    for (const auto &pair : pairs) {
        if (SameKey(pair.first, "DSN") || IsPasswordKey(pair.first))
            continue;
        if (!installer.writeProfileString(dsn.c_str(), pair.first.c_str(), pair.second.c_str(), "odbc.ini"))
            return false;
        // The alias is added beside the original key: for psqlodbc, "Server=db1" is stored as both
        // Server and Servername.
        const char *alias = DriverKeyAlias(driverLibrary, pair.first);
        if (alias && !installer.writeProfileString(dsn.c_str(), alias, pair.second.c_str(), "odbc.ini"))
            return false;
    }
    return true;
}

} // namespace

bool OdbcConfigDataSource(WORD request, const char *driver, const char *attributes)
{
    if (!driver || !*driver || !attributes)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Installer *installer = LoadedInstaller();
    if (!installer)
        return false;
    const std::string driverLibrary = DriverEntry(*installer, driver, "Driver");
    if (driverLibrary.empty())
        return false;
    // The null first argument is the parent window: there is none to show a dialog in.
    if (HasUsableSetup(DriverEntry(*installer, driver, "Setup")))
        return installer->configDataSource(nullptr, request, driver, attributes);
    return WriteDataSource(*installer, request, driver, driverLibrary, attributes);
}

void SetOdbcInstallerLibraryForTesting(const char *path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_installerPath = path ? path : kDefaultInstaller;
    // Closing the library under the lock ensures that no request is still calling into it;
    // clearing the flag lets the next request load from the new path.
    g_installer.reset();
    g_loadTried = false;
}

} // namespace qdb_odbc
