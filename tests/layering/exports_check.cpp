// Checks that the shared library exports only its public interface: every
// dynamic symbol it defines must be a class member or function declared in the
// public headers, or a standard-library instantiation, and every name it is
// built from must be public too (so no template instantiated over an internal
// type, no internal namespace, no anonymous namespace). Prints each symbol
// that breaks the rule and exits 1 when there is one.
//
//   exports_check <library.so> <public include folder>...

#include <cxxabi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string &message)
{
    std::cerr << "exports_check: " << message << "\n";
    std::exit(2);
}

// Every type name and exported function name the public headers below include declare.
void AddPublicNames(const fs::path &include, std::set<std::string> &names)
{
    static const std::regex type(
        R"(\b(?:class|struct|union|enum(?:\s+class)?)\s+(?:QDB_EXPORT\s+)?([A-Za-z_]\w*)\b(?!\s*::))");
    static const std::regex alias(
        R"(\btypedef\b[^;]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*;|\busing\s+([A-Za-z_]\w*)\s*=)");
    static const std::regex pointerAlias(R"(\btypedef\b[^;]*\(\s*\*\s*([A-Za-z_]\w*)\s*\))");
    static const std::regex function(R"(\bQDB_EXPORT\b[^;{}()]*?\b(operator\s*[^\s(]+|[A-Za-z_]\w*)\s*\()");
    for (const auto &entry : fs::recursive_directory_iterator(include)) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::regex *pattern : {&type, &alias, &pointerAlias, &function})
            for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
                for (size_t group = 1; group < it->size(); ++group)
                    if ((*it)[group].matched)
                        names.insert(std::regex_replace((*it)[group].str(), std::regex(R"(\s+)"), ""));
    }
}

std::string Demangled(const std::string &symbol)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> text(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && text ? std::string(text.get()) : symbol;
}

// The dynamic symbols the library defines, demangled; the linker's own marks left out.
std::vector<std::string> ExportedSymbols(const std::string &library)
{
    const std::string command = "nm -D -P --defined-only '" + library + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        Fail("cannot run " + command);
    static const std::set<std::string> linkerMarks = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    std::vector<std::string> symbols;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // AddressSanitizer marks each exported variable with one symbol more.
        static const std::string sanitizerMark = "__odr_asan.";
        if (name.rfind(sanitizerMark, 0) == 0)
            name.erase(0, sanitizerMark.size());
        if (!name.empty() && !linkerMarks.count(name))
            symbols.push_back(Demangled(name));
    }
    if (pclose(pipe.release()) != 0 || symbols.empty())
        Fail("nm found no symbol in " + library);
    return symbols;
}

// The first name of each qualified name in a demangled symbol (for
// "std::vector<qdb_x::Y>" that is "std" and "qdb_x"): what the symbol is made
// of. Members (after "::"), words of the language and of the demangler,
// decltype expressions and bracketed ABI tags are not names.
std::vector<std::string> LeadingNames(const std::string &symbol)
{
    static const std::set<std::string> words = {
        "void",     "bool",     "char",     "signed",   "unsigned", "short",        "int",          "long",
        "float",    "double",   "wchar_t",  "char8_t",  "char16_t", "char32_t",     "__int128",     "const",
        "volatile", "restrict", "decltype", "sizeof",   "noexcept", "auto",         "parm",         "lambda",
        "unnamed",  "for",      "vtable",   "typeinfo", "name",     "VTT",          "construction", "guard",
        "variable", "thunk",    "to",       "virtual",  "non",      "covariant",    "return",       "TLS",
        "init",     "function", "wrapper",  "false",    "true",     "__va_list_tag"};
    std::vector<std::string> names;
    size_t i = 0;
    bool skipNext = false;
    while (i < symbol.size()) {
        const char c = symbol[i];
        if (c == '[') { // [abi:cxx11]
            i = symbol.find(']', i);
            i = i == std::string::npos ? symbol.size() : i + 1;
            continue;
        }
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < symbol.size() && (std::isalnum(static_cast<unsigned char>(symbol[i])) || symbol[i] == '_'))
            ++i;
        const std::string word = symbol.substr(start, i - start);
        if (word == "decltype") { // an expression, not names of types
            int depth = 0;
            while (i < symbol.size() && !(symbol[i] == ')' && --depth == 0))
                depth += symbol[i++] == '(';
            continue;
        }
        const size_t before = start >= 1 && symbol[start - 1] == '~' ? start - 1 : start; // a destructor
        const bool member = (before >= 2 && symbol.compare(before - 2, 2, "::") == 0) ||
                            (start >= 1 && symbol[start - 1] == '.') ||
                            (start >= 1 && std::isdigit(static_cast<unsigned char>(symbol[start - 1])));
        if (word == "anonymous") {
            names.push_back("(anonymous namespace)");
        } else if (word == "operator") {
            skipNext = true; // "operator new", "operator char const*"
            continue;
        } else if (!member && !skipNext && !words.count(word)) {
            names.push_back(word);
        }
        skipNext = false;
    }
    return names;
}

// Whether the symbol is a member or function of the standard library itself
// (the name before its parameters, past any return type, is in std).
bool IsStandardLibrary(const std::string &symbol)
{
    int depth = 0;
    size_t entity = 0;
    for (size_t i = 0; i < symbol.size(); ++i) {
        const char c = symbol[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ' ')
            entity = i + 1;
        else if (depth == 0 && c == '(')
            break;
    }
    return symbol.compare(entity, 5, "std::") == 0 || symbol.compare(entity, 11, "__gnu_cxx::") == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: exports_check <library.so> <public include folder>...\n";
        return 2;
    }
    std::set<std::string> publicNames;
    for (int i = 2; i < argc; ++i)
        AddPublicNames(argv[i], publicNames);
    if (publicNames.empty())
        Fail("no public name found in the public headers");
    static const std::set<std::string> standard = {"std", "__gnu_cxx", "__cxxabiv1"};
    size_t standardInstantiations = 0, internal = 0;
    const std::vector<std::string> symbols = ExportedSymbols(argv[1]);
    for (const std::string &symbol : symbols) {
        const std::vector<std::string> names = LeadingNames(symbol);
        std::string foreign;
        for (const std::string &name : names)
            if (!publicNames.count(name) && !standard.count(name) && foreign.empty())
                foreign = name;
        if (!foreign.empty()) {
            std::cout << "internal (" << foreign << "): " << symbol << "\n";
            ++internal;
        } else if (IsStandardLibrary(symbol)) {
            ++standardInstantiations;
        }
    }
    std::cout << symbols.size() << " exported symbols, " << standardInstantiations
              << " of them standard-library instantiations over public types: ";
    if (internal == 0) {
        std::cout << "every one is declared in the public headers\n";
        return 0;
    }
    std::cout << internal << " internal\n";
    return 1;
}
