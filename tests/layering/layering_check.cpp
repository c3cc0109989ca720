// Checks the library's layering against the table of allowed edges
// (src/layering.txt): every include of every source and public header, every
// symbol an object file of a component takes from another component, and every
// USES of the build. Prints each edge outside the table and exits 1 when there
// is one.
//
//   layering_check <table> <manifest> <source root>
//       checks the library;
//   layering_check <table> <manifest> <source root> --fixture <component> <source> <object>
//       checks one file, with its object, as if it belonged to <component>, and
//       succeeds only when both its wrong include and its wrong call are flagged,
//       so that the check is seen to find what it exists to find.
//
// A component whose line says "public" is a program over the library: it may
// include every public header and nothing behind them. It links the shared
// library, which exports only what the public headers declare (the exports
// check), so its calls need no check of their own.
//
// The manifest, written by the build, lists the folders of the public headers
// and each component with its folder, its USES and its object files. Symbols
// are read with nm.

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Component {
    std::string name;
    fs::path folder;
    std::vector<std::string> uses;    // as the build declares them
    std::vector<std::string> objects; // object files
};

struct Table {
    std::map<std::string, std::set<std::string>> allowed; // component -> components it may use
    std::set<std::string> publicOnly; // programs over the library: the public headers, nothing behind them
    std::vector<std::pair<std::string, std::vector<std::string>>> headers; // path or folder/ -> owners
};

std::vector<std::string> Words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

[[noreturn]] void Fail(const std::string &message)
{
    std::cerr << "layering_check: " << message << "\n";
    std::exit(2);
}

// "host" stands for every group of the platform layer.
std::vector<std::string> Expand(const std::vector<std::string> &names, const std::vector<Component> &components)
{
    std::vector<std::string> expanded;
    for (const std::string &name : names) {
        if (name != "host") {
            expanded.push_back(name);
            continue;
        }
        for (const Component &component : components)
            if (component.name.rfind("host_", 0) == 0)
                expanded.push_back(component.name);
    }
    return expanded;
}

Table ReadTable(const fs::path &path, const std::vector<Component> &components)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path.string());
    std::set<std::string> known;
    for (const Component &component : components)
        known.insert(component.name);
    Table table;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        const std::string where = path.string() + ":" + std::to_string(number);
        const size_t colon = line.find(':');
        const size_t equals = line.find('=');
        std::vector<std::string> names;
        if (colon != std::string::npos) {
            const std::vector<std::string> left = Words(line.substr(0, colon));
            names = Expand(Words(line.substr(colon + 1)), components);
            // A build may leave out the programs (QDB_BUILD_TOOLS=OFF).
            if (left.size() == 1 && !known.count(left[0]) && names == std::vector<std::string>{"public"})
                continue;
            if (left.size() != 1 || !known.count(left[0]))
                Fail(where + ": not a component of the build: " + line);
            if (names == std::vector<std::string>{"public"}) {
                table.publicOnly.insert(left[0]);
                names.clear();
            }
            table.allowed[left[0]].insert(names.begin(), names.end());
        } else if (equals != std::string::npos) {
            const std::vector<std::string> left = Words(line.substr(0, equals));
            if (left.size() != 1)
                Fail(where + ": expected <header> = <component>...");
            names = Expand(Words(line.substr(equals + 1)), components);
            table.headers.emplace_back(left[0], names);
            if (names == std::vector<std::string>{"*"})
                names.clear();
        } else if (!Words(line).empty()) {
            Fail(where + ": expected <component>: ... or <header> = ...");
        }
        for (const std::string &name : names)
            if (!known.count(name))
                Fail(where + ": not a component of the build: " + name);
    }
    for (const Component &component : components)
        if (!table.allowed.count(component.name))
            Fail(path.string() + " has no line for the component " + component.name);
    return table;
}

struct Manifest {
    std::vector<fs::path> publicRoots; // the folders of the public headers
    std::vector<Component> components;
};

Manifest ReadManifest(const fs::path &path)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path.string());
    Manifest manifest;
    std::vector<Component> &components = manifest.components;
    for (std::string line; std::getline(in, line);) {
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (key == "public")
            manifest.publicRoots.push_back(fs::path(value).lexically_normal());
        else if (key == "component")
            components.push_back({value, {}, {}, {}});
        else if (components.empty() && !key.empty())
            Fail(path.string() + ": a line before the first component");
        else if (key == "folder")
            components.back().folder = fs::path(value).lexically_normal();
        else if (key == "uses")
            components.back().uses = Words(value);
        else if (key == "object" && !value.empty())
            components.back().objects.push_back(value);
    }
    if (components.empty() || manifest.publicRoots.empty())
        Fail(path.string() + " lists no component or no public folder");
    return manifest;
}

class Checker {
public:
    Checker(const Table &table, const Manifest &manifest, const fs::path &root)
        : m_table(table), m_components(manifest.components), m_publicRoots(manifest.publicRoots),
          m_root(fs::canonical(root))
    {
    }

    // The component whose folder holds the file (the deepest such folder), or nullptr.
    const Component *OwnerOfSource(const fs::path &file) const
    {
        const Component *owner = nullptr;
        for (const Component &component : m_components) {
            const std::string folder = component.folder.string() + "/";
            if (file.string().rfind(folder, 0) == 0 &&
                (!owner || component.folder.string().size() > owner->folder.string().size()))
                owner = &component;
        }
        return owner;
    }

    // The owners of a public header, given by its path below include/.
    std::vector<std::string> OwnersOfPublic(const std::string &relative) const
    {
        for (const auto &[header, owners] : m_table.headers) {
            const bool folder = !header.empty() && header.back() == '/';
            if (folder ? relative.rfind(header, 0) == 0 : relative == header)
                return owners;
        }
        return {};
    }

    // Checks every include of one file of a component.
    void CheckIncludes(const fs::path &file, const Component &from)
    {
        static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
        std::ifstream in(file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            const bool quoted = match[1] == "\"";
            const std::string name = match[2];
            // System and component headers in angle brackets are outside the library.
            if (!quoted && name.rfind("qdb/", 0) != 0)
                continue;
            ++m_includeEdges;
            CheckInclude(Where(file, number), file, name, quoted, from);
        }
    }

    // Checks every symbol the component's objects take from other components.
    void CheckSymbols(const Component &from, const std::vector<std::string> &objects)
    {
        for (const auto &[object, symbol] : Symbols(objects, true)) {
            const auto definers = m_definers.find(symbol);
            if (definers == m_definers.end() || definers->second.count(from.name))
                continue;
            ++m_symbolEdges;
            bool allowed = false;
            for (const std::string &definer : definers->second)
                allowed = allowed || MayUse(from.name, definer);
            if (!allowed)
                Report(from.name + " (" + Shown(object) + ") calls " + *definers->second.begin() + ": " +
                       Demangled(symbol) + ", which it may not use");
        }
    }

    void CheckUses(const Component &component)
    {
        for (const std::string &used : component.uses)
            if (!MayUse(component.name, used))
                Report("the build lets " + component.name + " use " + used + " (USES), which the table does not");
    }

    // Every component's defined symbols, for CheckSymbols.
    void ReadDefinitions()
    {
        for (const Component &component : m_components)
            for (const auto &definition : Symbols(component.objects, false))
                m_definers[definition.second].insert(component.name);
    }

    // Every source and private or interface header of every component, and every public header.
    void CheckAllIncludes()
    {
        for (const Component &component : m_components) {
            for (const auto &entry : fs::recursive_directory_iterator(component.folder)) {
                if (!IsSource(entry.path()) || OwnerOfSource(entry.path()) != &component)
                    continue;
                ++m_files;
                CheckIncludes(entry.path(), component);
            }
        }
        for (const fs::path &publicRoot : m_publicRoots) {
            if (!fs::is_directory(publicRoot))
                continue;
            for (const auto &entry : fs::recursive_directory_iterator(publicRoot)) {
                if (!IsSource(entry.path()))
                    continue;
                const std::string relative = entry.path().lexically_relative(publicRoot).string();
                const std::vector<std::string> owners = OwnersOfPublic(relative);
                if (owners.empty()) {
                    Report(Shown(entry.path()) + ": a public header without a line in the table");
                    continue;
                }
                // An umbrella header is checked through the headers it names; one
                // that every component may use defines nothing.
                if (owners.size() > 1 || owners.front() == "*")
                    continue;
                ++m_files;
                CheckIncludes(entry.path(), *Find(owners.front()));
            }
        }
        for (const auto &entry : fs::recursive_directory_iterator(m_root / "src"))
            if (IsSource(entry.path()) && !OwnerOfSource(entry.path()))
                Report(Shown(entry.path()) + ": a source that belongs to no component");
    }

    const Component *Find(const std::string &name) const
    {
        for (const Component &component : m_components)
            if (component.name == name)
                return &component;
        return nullptr;
    }

    bool IsPublicOnly(const Component &component) const { return m_table.publicOnly.count(component.name) > 0; }

    int violations() const { return m_violations; }
    int includeViolations() const { return m_includeViolations; }
    int symbolViolations() const { return m_violations - m_includeViolations; }
    int files() const { return m_files; }
    int includeEdges() const { return m_includeEdges; }
    int symbolEdges() const { return m_symbolEdges; }

private:
    static bool IsSource(const fs::path &path)
    {
        const std::string extension = path.extension().string();
        return extension == ".cpp" || extension == ".h";
    }

    bool MayUse(const std::string &from, const std::string &to) const
    {
        const auto row = m_table.allowed.find(from);
        return from == to || (row != m_table.allowed.end() && row->second.count(to));
    }

    std::string Shown(const fs::path &path) const
    {
        const fs::path relative = fs::path(path).lexically_normal().lexically_relative(m_root);
        return relative.empty() || relative.string().rfind("..", 0) == 0 ? path.string() : relative.string();
    }

    std::string Where(const fs::path &file, int line) const { return Shown(file) + ":" + std::to_string(line); }

    void Report(const std::string &text)
    {
        std::cout << text << "\n";
        ++m_violations;
    }

    void ReportInclude(const std::string &text)
    {
        Report(text);
        ++m_includeViolations;
    }

    // The file an include names: next to the including file, then below the
    // public folders, then below any component's private or interface root.
    // Every root is searched, not only the allowed ones, so that a wrong
    // include is named.
    fs::path Resolve(const fs::path &file, const std::string &name, bool quoted) const
    {
        std::vector<fs::path> roots;
        if (quoted)
            roots.push_back(file.parent_path());
        roots.insert(roots.end(), m_publicRoots.begin(), m_publicRoots.end());
        for (const Component &component : m_components) {
            roots.push_back(component.folder);
            roots.push_back(component.folder / "interface");
        }
        for (const fs::path &root : roots) {
            const fs::path candidate = (root / name).lexically_normal();
            if (fs::is_regular_file(candidate))
                return candidate;
        }
        return {};
    }

    void CheckInclude(const std::string &where, const fs::path &file, const std::string &name, bool quoted,
                      const Component &from)
    {
        const fs::path target = Resolve(file, name, quoted);
        if (target.empty()) {
            ReportInclude(where + ": " + from.name + " includes \"" + name + "\", which names no file of the library");
            return;
        }
        for (const fs::path &publicRoot : m_publicRoots) {
            const std::string relative = target.lexically_relative(publicRoot).string();
            if (relative.empty() || relative.rfind("..", 0) == 0)
                continue;
            if (IsPublicOnly(from))
                return;
            for (const std::string &owner : OwnersOfPublic(relative))
                if (owner != "*" && !MayUse(from.name, owner))
                    ReportInclude(where + ": " + from.name + " includes " + name + " of " + owner +
                                  ", which it may not use");
            return;
        }
        const Component *owner = OwnerOfSource(target);
        if (!owner) {
            ReportInclude(where + ": " + from.name + " includes " + Shown(target) + ", which belongs to no component");
            return;
        }
        if (owner == &from)
            return;
        if (IsPublicOnly(from)) {
            ReportInclude(where + ": " + from.name + " includes " + name + " of " + owner->name +
                          ", which is behind the public headers");
            return;
        }
        const std::string interface = (owner->folder / "interface").string() + "/";
        if (!MayUse(from.name, owner->name))
            ReportInclude(where + ": " + from.name + " includes " + name + " of " + owner->name +
                          ", which it may not use");
        else if (target.string().rfind(interface, 0) != 0)
            ReportInclude(where + ": " + from.name + " includes " + name + ", a private header of " + owner->name);
    }

    // For each object, the global symbols it defines or (undefined) those it
    // takes from elsewhere; one run of nm for all of them.
    static std::vector<std::pair<std::string, std::string>> Symbols(const std::vector<std::string> &objects,
                                                                    bool undefined)
    {
        std::vector<std::pair<std::string, std::string>> symbols;
        if (objects.empty())
            return symbols;
        std::string command = std::string("nm -A -P ") + (undefined ? "-u" : "--defined-only");
        for (const std::string &object : objects)
            command += " '" + object + "'";
        std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe)
            Fail("cannot run " + command);
        char line[8192];
        while (std::fgets(line, sizeof line, pipe.get())) {
            // "object: symbol type [value size]"
            const std::vector<std::string> fields = Words(line);
            if (fields.size() < 3 || fields[0].back() != ':')
                continue;
            const std::string &type = fields[2];
            // Upper case: global; "u" is a unique global, "w" and "v" weak ones.
            if (undefined || type == "u" || type == "w" || type == "v" ||
                (type.size() == 1 && std::isupper(static_cast<unsigned char>(type[0])) && type != "U"))
                symbols.emplace_back(fields[0].substr(0, fields[0].size() - 1), fields[1]);
        }
        if (pclose(pipe.release()) != 0)
            Fail("nm failed: " + command);
        return symbols;
    }

    static std::string Demangled(const std::string &symbol)
    {
        int status = 0;
        std::unique_ptr<char, void (*)(void *)> text(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     std::free);
        return status == 0 && text ? std::string(text.get()) : symbol;
    }

    const Table &m_table;
    const std::vector<Component> &m_components;
    const std::vector<fs::path> &m_publicRoots;
    fs::path m_root;
    std::map<std::string, std::set<std::string>> m_definers; // symbol -> components defining it
    int m_violations = 0;
    int m_includeViolations = 0;
    int m_files = 0;
    int m_includeEdges = 0;
    int m_symbolEdges = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && !(argc == 8 && std::string(argv[4]) == "--fixture")) {
        std::cerr << "usage: layering_check <table> <manifest> <source root> [--fixture <component> <source> "
                     "<object>]\n";
        return 2;
    }
    const Manifest manifest = ReadManifest(argv[2]);
    const std::vector<Component> &components = manifest.components;
    const Table table = ReadTable(argv[1], components);
    Checker checker(table, manifest, argv[3]);
    checker.ReadDefinitions();

    if (argc == 8) {
        const Component *as = checker.Find(argv[5]);
        if (!as)
            Fail(std::string("not a component: ") + argv[5]);
        checker.CheckIncludes(fs::canonical(argv[6]), *as);
        checker.CheckSymbols(*as, {argv[7]});
        if (checker.includeViolations() > 0 && checker.symbolViolations() > 0) {
            std::cout << "the fixture's wrong include and wrong call are flagged, as they must be\n";
            return 0;
        }
        std::cout << "the fixture was NOT flagged (" << checker.includeViolations() << " include, "
                  << checker.symbolViolations() << " symbol edges found): the check finds nothing\n";
        return 1;
    }

    checker.CheckAllIncludes();
    size_t objects = 0;
    for (const Component &component : components) {
        checker.CheckUses(component);
        checker.CheckSymbols(component, component.objects);
        objects += component.objects.size();
    }
    std::cout << checker.includeEdges() << " includes in " << checker.files() << " files, " << checker.symbolEdges()
              << " symbols taken across components by " << objects << " objects of " << components.size()
              << " components: ";
    if (checker.violations() == 0) {
        std::cout << "every edge is in the table\n";
        return 0;
    }
    std::cout << checker.violations() << " edges outside the table\n";
    return 1;
}
