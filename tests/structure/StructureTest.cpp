// The layering of the tree, after the build:
// - every include of platform/, host/, plugin/, apps/ and tools/ that names a file of the tree, quoted
//   or in angle brackets, names it by its full path and names a folder that the rule table
//   (tests/structure/layers.txt) lists on the including folder's line: each line declares every
//   folder its folder includes directly;
// - each folder the rule table lists is included by the folder that lists it, lies in the same
//   layer of the tree or below it (platform, host, plugin, apps and tools), and no folder reaches
//   itself through the lines;
// - no two folders include each other, directly or through others;
// - the objects of a folder need no symbol that only a folder it cannot reach through the lines
//   defines (nm on the built object files of the folder targets; the rule table's link exceptions
//   excepted and listed);
// - a Qt-free folder target (QT_FREE in its build file) has no Qt include path and its files include
//   no Qt header;
// - a widget-free folder target (WIDGETS_FREE in its build file: Qt Core and Gui only) has no Qt
//   Widgets include path and its files include no Qt Widgets header; a feature's logic/ folder is
//   widget-free (or Qt-free);
// - the build links its folder targets of platform/, host/ and plugin/ by the rule table
//   (cmake/MxLayers.cmake): each links the targets of the folders its line lists, none other, and
//   no library that bundles several folders.
// The build describes its folder targets in <build>/structure/targets.txt (mx_write_structure_manifest).
//
// The checkers are tried on small fixture trees first (what they must catch), then on the tree itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <cxxabi.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// "link <folder> -> <folder above> <names...>": the objects of the first folder may need symbols of
// these names (classes, functions, with their namespaces) that only the second defines.
struct LinkException {
    std::string from;
    std::string to;
    std::vector<std::string> names;
    int line = 0;
};

struct RuleTable {
    std::map<std::string, std::set<std::string>> direct;  // folder -> the folders its line lists
    std::vector<LinkException> linkExceptions;
};

// Folder -> every folder it may include: the closure of the listed direct dependencies.
using Reach = std::map<std::string, std::set<std::string>>;

struct Include {
    std::string file;      // the including file, relative to the root
    std::string included;  // the path as written
    bool angle = false;    // #include <...>
    int line = 0;
};

const std::vector<std::string> kCheckedTops = {"platform", "host", "plugin", "apps", "tools"};

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ';');)
        if (!item.empty()) items.push_back(item);
    return items;
}

// ---- The rule table ---------------------------------------------------------------------------

// Parses "folder: a b c" lines and "link from -> to names..." lines; '#' starts a comment. Errors go
// to `problems`.
RuleTable readRules(std::istream& in, std::vector<std::string>& problems) {
    RuleTable table;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = "rule table line " + std::to_string(number);
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "link") {
            LinkException exception;
            exception.line = number;
            std::string arrow;
            words >> exception.from >> arrow >> exception.to;
            for (std::string name; words >> name;) exception.names.push_back(name);
            if (arrow != "->" || exception.to.empty() || exception.names.empty())
                problems.push_back(where + ": a link exception reads \"link <folder> -> <folder> <names...>\"");
            else
                table.linkExceptions.push_back(exception);
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            problems.push_back(where + " has no ':'");
            continue;
        }
        std::istringstream head(line.substr(0, colon));
        std::string folder;
        head >> folder;
        if (table.direct.count(folder)) problems.push_back("rule table names " + folder + " twice");
        std::set<std::string>& allowed = table.direct[folder];
        std::istringstream rest(line.substr(colon + 1));
        for (std::string target; rest >> target;) allowed.insert(target);
    }
    return table;
}

Reach closureOf(const RuleTable& table) {
    Reach reach;
    for (const auto& [folder, listed] : table.direct) {
        std::set<std::string>& seen = reach[folder];
        std::vector<std::string> stack{listed.begin(), listed.end()};
        while (!stack.empty()) {
            const std::string next = stack.back();
            stack.pop_back();
            if (!seen.insert(next).second) continue;
            if (auto it = table.direct.find(next); it != table.direct.end()) stack.insert(stack.end(), it->second.begin(), it->second.end());
        }
    }
    return reach;
}

// The layer of the tree a folder belongs to, from the bottom: platform 0, host 1, plugin 2, apps and
// tools 3. A folder lists folders of its own layer or below it.
int layerOf(const std::string& folder) {
    const std::string top = folder.substr(0, folder.find('/'));
    if (top == "platform") return 0;
    if (top == "host") return 1;
    if (top == "plugin") return 2;
    return 3;
}

// ---- Includes ---------------------------------------------------------------------------------

std::vector<Include> includesOfFile(const fs::path& root, const std::string& file) {
    static const std::regex includeLine(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::vector<Include> includes;
    std::ifstream in(root / file);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        std::smatch match;
        if (std::regex_search(text, match, includeLine)) includes.push_back({file, match[2].str(), match[1].str() == "<", number});
    }
    return includes;
}

// The source files of the checked folders, relative to the root.
std::vector<std::string> sourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (const std::string& top : kCheckedTops) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top))
            if (entry.is_regular_file() && isSource(entry.path())) files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Where an include in angle brackets finds a file of the tree: the folders of the tree that are
// include directories of the build (the root among them), relative to the root ("" for the root).
// An angle-bracket include found in none of them is a system or library header.
std::string resolveAngle(const fs::path& root, const std::vector<std::string>& angleDirs, const std::string& included) {
    for (const std::string& dir : angleDirs) {
        const fs::path candidate = dir.empty() ? root / included : root / dir / included;
        if (fs::is_regular_file(candidate)) return fs::relative(candidate, root).lexically_normal().generic_string();
    }
    return {};
}

// Every problem of the tree at `root` under `table`, one line each: includes of folders their line does
// not list, listed folders that no include uses or that lie in a layer above, cycles in the table and
// between folders.
std::vector<std::string> checkTree(const fs::path& root, const RuleTable& table,
                                   const std::vector<std::string>& angleDirs = {""}) {
    std::vector<std::string> problems;
    const Reach reach = closureOf(table);

    // The rule table itself must be an order: no folder may reach itself through the rules.
    for (const auto& [folder, reached] : reach)
        if (reached.count(folder)) problems.push_back("rule table: " + folder + " may include itself through other folders");

    // Folder graph with one example include per edge.
    std::map<std::string, std::map<std::string, std::string>> edges;
    std::set<std::string> folders;  // every folder with a source file
    for (const std::string& file : sourceFiles(root)) {
        const std::string from = folderOf(file);
        folders.insert(from);
        for (const Include& include : includesOfFile(root, file)) {
            const std::string where = include.file + ":" + std::to_string(include.line);
            std::string resolved;
            if (include.angle) {
                resolved = resolveAngle(root, angleDirs, include.included);
                if (resolved.empty()) continue;  // a system or library header
                if (resolved != include.included) {
                    problems.push_back(where + ": <" + include.included + "> is " + resolved + " of the tree, not named by its full path");
                    continue;
                }
            } else {
                if (!fs::is_regular_file(root / include.included)) {
                    problems.push_back(where + ": \"" + include.included + "\" is not a file of the tree named by its full path");
                    continue;
                }
                resolved = include.included;
            }
            const std::string to = folderOf(resolved);
            if (to == from) continue;
            edges[from].emplace(to, where + " includes " + include.included);
            const auto rule = table.direct.find(from);
            if (rule == table.direct.end()) {
                problems.push_back(where + ": folder " + from + " has no line in the rule table");
            } else if (!rule->second.count(to)) {
                const auto reached = reach.find(from);
                const bool below = reached != reach.end() && reached->second.count(to);
                problems.push_back(where + ": " + from + " may not include " + to + " (" + include.included + "): its line does not list it" +
                                   (below ? " (a folder it lists does: list every folder it includes directly)" : ""));
            }
        }
    }

    // Each listed folder is one that a file of the folder includes, in the folder's layer or below it.
    for (const auto& [folder, listed] : table.direct) {
        if (!folders.count(folder)) {
            problems.push_back("rule table: " + folder + " has no source file");
            continue;
        }
        const auto& used = edges[folder];
        for (const std::string& dependency : listed) {
            if (layerOf(dependency) > layerOf(folder))
                problems.push_back("rule table: " + folder + " lists " + dependency + ", a folder of a layer above its own");
            else if (!used.count(dependency))
                problems.push_back("rule table: " + folder + " lists " + dependency + ", but no file of it includes a file of " + dependency);
        }
    }

    // Cycles between folders: a depth-first search that reports each back edge's loop once.
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::set<std::string> reported;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        state[folder] = 1;
        path.push_back(folder);
        for (const auto& [to, example] : edges[folder]) {
            if (state[to] == 1) {
                const auto start = std::find(path.begin(), path.end(), to);
                std::string loop;
                for (auto it = start; it != path.end(); ++it) loop += *it + " -> ";
                loop += to;
                if (reported.insert(loop).second) problems.push_back("cycle between folders: " + loop + " (" + example + ")");
            } else if (state[to] == 0) {
                visit(to);
            }
        }
        path.pop_back();
        state[folder] = 2;
    };
    for (const std::string& folder : folders)
        if (state[folder] == 0) visit(folder);
    return problems;
}

// ---- The folder targets of the build ------------------------------------------------------------

struct FolderTarget {
    std::string name;
    std::string folder;                 // as in the rule table
    bool qtFree = false;
    bool widgetsFree = false;
    std::vector<std::string> sources;   // relative to the source root
    std::vector<std::string> includes;  // include directories, absolute
    std::vector<std::string> objects;   // object files, absolute
    bool linked = false;                // its links are declared (a "links" line)
    std::vector<std::string> links;       // the declared targets it links
    std::vector<std::string> otherLinks;  // the other targets of the tree it links
};

struct Manifest {
    std::string nm = "nm";
    std::vector<FolderTarget> targets;
};

// Reads the manifest mx_write_structure_manifest writes: "key value" lines, a "target" line starting
// each target.
Manifest readManifest(std::istream& in, std::vector<std::string>& problems) {
    Manifest manifest;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "nm") {
            if (!value.empty()) manifest.nm = value;
        } else if (key == "target") {
            manifest.targets.emplace_back().name = value;
        } else if (manifest.targets.empty()) {
            problems.push_back("manifest line " + std::to_string(number) + ": \"" + key + "\" before any target");
        } else if (FolderTarget& target = manifest.targets.back(); key == "folder") {
            target.folder = value;
        } else if (key == "qt_free") {
            target.qtFree = value == "1";
        } else if (key == "widgets_free") {
            target.widgetsFree = value == "1";
        } else if (key == "sources") {
            target.sources = splitList(value);
        } else if (key == "includes") {
            target.includes = splitList(value);
        } else if (key == "objects") {
            target.objects = splitList(value);
        } else if (key == "links") {
            target.linked = true;
            target.links = splitList(value);
        } else if (key == "other_links") {
            target.otherLinks = splitList(value);
        } else {
            problems.push_back("manifest line " + std::to_string(number) + ": unknown key \"" + key + "\"");
        }
    }
    for (const FolderTarget& target : manifest.targets)
        if (target.folder.empty()) problems.push_back("manifest: target " + target.name + " has no folder");
    return manifest;
}

// The folders of the tree among a build's include directories, for angle-bracket includes.
std::vector<std::string> angleDirsOf(const fs::path& root, const Manifest& manifest) {
    std::set<std::string> dirs{""};
    const fs::path canonicalRoot = fs::weakly_canonical(root);
    for (const FolderTarget& target : manifest.targets)
        for (const std::string& include : target.includes) {
            const fs::path dir = fs::weakly_canonical(include);
            const std::string relative = dir.lexically_relative(canonicalRoot).generic_string();
            if (relative.empty() || relative.rfind("..", 0) == 0) continue;
            dirs.insert(relative == "." ? std::string() : relative);
        }
    return {dirs.begin(), dirs.end()};
}

// ---- Qt-free targets --------------------------------------------------------------------------

// A Qt header by the names Qt gives them: <QString>, <QtCore/QString>, <QtCore/qglobal.h>, and VTK's
// Qt widgets (<QVTKOpenGLNativeWidget.h>).
bool isQtHeader(const std::string& included) {
    static const std::regex qt(R"(^(Qt[A-Za-z0-9]*/.*|Q[A-Z][A-Za-z0-9]*|QVTK[A-Za-z0-9]*\.h)$)");
    return std::regex_match(included, qt);
}

// An include directory of Qt's: Qt's own folder (.../qt5, .../qt6) or one of its modules' (QtCore, ...).
bool isQtDirectory(const std::string& dir) {
    static const std::regex qt(R"((^|/)(qt[56]|Qt[A-Z][A-Za-z0-9]*)(/|$))");
    return std::regex_search(dir, qt);
}

// What a target that must not see some of Qt (Qt itself, or its widget modules) is checked for.
struct ForbiddenQt {
    std::string targetKind;   // "Qt-free", "widget-free"
    std::string possessive;   // "Qt's", "Qt Widgets'"
    std::string headerKind;   // "Qt", "Qt Widgets"
    bool (*isDirectory)(const std::string&);
    bool (*isHeader)(const std::string&);
};

// The target has no include directory of the forbidden part of Qt, and its files (its sources and
// the header beside each source file) include no header of it.
void checkForbiddenQt(const fs::path& root, const FolderTarget& target, const ForbiddenQt& rule, std::vector<std::string>& problems) {
    std::string list;
    for (const std::string& dir : target.includes)
        if (rule.isDirectory(dir)) list += (list.empty() ? "" : ", ") + dir;
    if (!list.empty())
        problems.push_back(target.name + " (" + target.folder + ") is " + rule.targetKind + " but has " + rule.possessive + " include path: " + list);
    std::set<std::string> files(target.sources.begin(), target.sources.end());
    for (const std::string& source : target.sources) {
        const fs::path header = fs::path(source).replace_extension(".h");
        if (fs::path(source).extension() == ".cpp" && fs::is_regular_file(root / header)) files.insert(header.generic_string());
    }
    for (const std::string& file : files)
        for (const Include& include : includesOfFile(root, file))
            if (rule.isHeader(include.included))
                problems.push_back(file + ":" + std::to_string(include.line) + ": " + target.name + " is " + rule.targetKind +
                                   " but includes the " + rule.headerKind + " header " + include.included);
}

// A Qt-free target sees nothing of Qt.
std::vector<std::string> checkQtFree(const fs::path& root, const Manifest& manifest) {
    std::vector<std::string> problems;
    const ForbiddenQt rule{"Qt-free", "Qt's", "Qt", isQtDirectory, isQtHeader};
    for (const FolderTarget& target : manifest.targets)
        if (target.qtFree) checkForbiddenQt(root, target, rule, problems);
    return problems;
}

// ---- Widget-free targets -------------------------------------------------------------------------

// A header of Qt's widget modules by its module path (<QtWidgets/QWidget>, <QtUiTools/QUiLoader>):
// Qt's root include folder, which Qt Core brings, would find it. A bare <QWidget> needs the module's
// own folder, which the include path check catches.
bool isQtWidgetsHeader(const std::string& included) {
    static const std::regex widgets(R"(^(QtWidgets|QtUiTools|QtOpenGL|QtPrintSupport)/.*$)");
    return std::regex_match(included, widgets);
}

bool isQtWidgetsDirectory(const std::string& dir) {
    static const std::regex widgets(R"((^|/)(QtWidgets|QtUiTools|QtOpenGL|QtPrintSupport)(/|$))");
    return std::regex_search(dir, widgets);
}

bool isLogicFolder(const std::string& folder) {
    return folder == "logic" || (folder.size() > 6 && folder.compare(folder.size() - 6, 6, "/logic") == 0);
}

// A widget-free target (a feature's logic) sees nothing of Qt's widget modules; a logic/ folder's
// target is declared widget-free or Qt-free.
std::vector<std::string> checkWidgetsFree(const fs::path& root, const Manifest& manifest) {
    std::vector<std::string> problems;
    const ForbiddenQt rule{"widget-free", "Qt Widgets'", "Qt Widgets", isQtWidgetsDirectory, isQtWidgetsHeader};
    for (const FolderTarget& target : manifest.targets) {
        if (isLogicFolder(target.folder) && !target.widgetsFree && !target.qtFree)
            problems.push_back(target.name + " (" + target.folder + ") is a logic folder but not declared WIDGETS_FREE (or QT_FREE)");
        if (target.widgetsFree) checkForbiddenQt(root, target, rule, problems);
    }
    return problems;
}

// ---- The target graph against the rule table ----------------------------------------------------

// The folder targets whose links the build declares (a "links" line) against the rule table, one
// line per difference, naming the folder:
// - a folder its line lists that no target of the folder links;
// - a link to a target of a folder the line does not list;
// - a link to a library of the tree that is not a folder target (it hides which folders are used),
//   or to a target the build does not declare.
std::vector<std::string> checkTargetGraph(const RuleTable& table, const Manifest& manifest) {
    std::vector<std::string> problems;
    std::map<std::string, const FolderTarget*> byName;
    for (const FolderTarget& target : manifest.targets) byName[target.name] = &target;

    std::map<std::string, std::map<std::string, std::string>> linkedFolders;  // folder -> linked folder -> a target linking it
    for (const FolderTarget& target : manifest.targets) {
        if (!target.linked) continue;
        linkedFolders[target.folder];
        for (const std::string& other : target.otherLinks)
            problems.push_back(target.folder + ": " + target.name + " links " + other +
                               ", a library of the tree that is not a folder target: link the folder targets it uses");
        for (const std::string& link : target.links) {
            const auto linked = byName.find(link);
            if (linked == byName.end()) {
                problems.push_back(target.folder + ": " + target.name + " links " + link + ", which the build does not declare to the structure test");
                continue;
            }
            const std::string& to = linked->second->folder;
            if (to == target.folder) continue;
            linkedFolders[target.folder].emplace(to, target.name);
            const auto line = table.direct.find(target.folder);
            if (line == table.direct.end() || !line->second.count(to))
                problems.push_back(target.folder + ": " + target.name + " links " + link + " (" + to + "), which the rule table's line for " +
                                   target.folder + " does not list");
        }
    }
    for (const auto& [folder, linked] : linkedFolders) {
        const auto line = table.direct.find(folder);
        if (line == table.direct.end()) {
            problems.push_back(folder + ": the folder's targets link folders, but the rule table has no line for it");
            continue;
        }
        for (const std::string& listed : line->second)
            if (!linked.count(listed)) problems.push_back(folder + ": the rule table lists " + listed + ", which no target of " + folder + " links");
    }
    return problems;
}

// ---- Link-level dependencies ------------------------------------------------------------------

struct FolderSymbols {
    std::set<std::string> defined;  // global symbols its objects define (weak ones too)
    std::set<std::string> needed;   // undefined in its objects and defined by none of them
};

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The symbols of each folder's object files, read with nm (a few calls for the whole tree: each
// costs a start-up). A missing object file (the tree not built) or a failing nm is a problem.
std::map<std::string, FolderSymbols> readSymbols(const Manifest& manifest, std::vector<std::string>& problems) {
    std::map<std::string, std::string> folderOfObject;
    for (const FolderTarget& target : manifest.targets)
        for (const std::string& object : target.objects) {
            if (fs::is_regular_file(object))
                folderOfObject[object] = target.folder;
            else
                problems.push_back("object file " + object + " of " + target.name + " is missing (build the tree first)");
        }
    std::map<std::string, std::set<std::string>> undefined;
    std::map<std::string, FolderSymbols> symbols;
    // "-A -P": one line per symbol, "<object>: <name> <type> [<value> <size>]".
    const auto run = [&](const std::string& files) {
        const std::string command = shellQuoted(manifest.nm) + " -A -P" + files + " 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        if (!pipe) {
            problems.push_back("cannot run " + manifest.nm);
            return;
        }
        std::string output;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
        if (::pclose(pipe.release()) != 0) {
            problems.push_back(manifest.nm + " failed:\n" + output.substr(0, 2000));
            return;
        }
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            const auto colon = line.find(": ");
            if (colon == std::string::npos) continue;
            const auto object = folderOfObject.find(line.substr(0, colon));
            if (object == folderOfObject.end()) continue;
            std::istringstream fields(line.substr(colon + 2));
            std::string name, type;
            if (!(fields >> name >> type) || type.size() != 1) continue;
            const char kind = type[0];
            if (kind == 'U')
                undefined[object->second].insert(name);
            else if ((kind >= 'A' && kind <= 'Z') || kind == 'u')  // global; lower case is local or weak undefined
                symbols[object->second].defined.insert(name);
        }
    };
    std::string files;
    for (const auto& [object, folder] : folderOfObject) {
        symbols[folder];
        files += " " + shellQuoted(object);
        if (files.size() > 60000) run(std::exchange(files, std::string()));  // well below the limit of one argument
    }
    if (!files.empty()) run(files);
    for (auto& [folder, table] : symbols)
        for (const std::string& name : undefined[folder])
            if (!table.defined.count(name)) table.needed.insert(name);
    return symbols;
}

std::string demangled(const std::string& symbol) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

// Whether a demangled symbol belongs to `name` (a class, function or namespace with its namespaces):
// its qualified name is `name` or begins with `name` followed by "::", "(" or "<", after what the
// compiler puts in front of the names of vtables, type information, thunks and guard variables.
bool symbolIsOf(std::string symbol, const std::string& name) {
    static const std::vector<std::string> prefixes = {"vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ",
                                                      "construction vtable for ", "guard variable for ", "non-virtual thunk to ",
                                                      "virtual thunk to ", "covariant return thunk to "};
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const std::string& prefix : prefixes)
            if (symbol.rfind(prefix, 0) == 0) {
                symbol.erase(0, prefix.size());
                stripped = true;
            }
    }
    if (symbol.rfind(name, 0) != 0) return false;
    const std::string rest = symbol.substr(name.size());
    return rest.empty() || rest.rfind("::", 0) == 0 || rest[0] == '(' || rest[0] == '<';
}

struct LinkReport {
    std::vector<std::string> problems;
    std::vector<std::string> excused;  // upward needs a link exception of the table allows
};

// A folder's objects may need a symbol that no folder defines (a library's) or one that a folder it
// may use defines; one defined only by folders it may not use is an upward (or sideways) dependency
// at link level, unless a link exception of the table names it. An exception that excuses nothing is
// a problem too: it is to be removed once its fault is mended.
LinkReport checkLinks(const RuleTable& table, const std::map<std::string, FolderSymbols>& symbols) {
    LinkReport report;
    const Reach reach = closureOf(table);
    std::map<std::string, std::vector<std::string>> definers;  // symbol -> folders defining it
    for (const auto& [folder, folderSymbols] : symbols)
        for (const std::string& name : folderSymbols.defined) definers[name].push_back(folder);
    std::vector<bool> exceptionUsed(table.linkExceptions.size(), false);
    for (const auto& [folder, folderSymbols] : symbols) {
        const auto allowed = reach.find(folder);
        for (const std::string& name : folderSymbols.needed) {
            const auto it = definers.find(name);
            if (it == definers.end()) continue;  // defined outside the tree's folders
            const std::vector<std::string>& by = it->second;
            const bool reachable = allowed != reach.end() &&
                                   std::any_of(by.begin(), by.end(), [&](const std::string& d) { return allowed->second.count(d) > 0; });
            if (reachable) continue;
            std::string where;
            for (const std::string& d : by) where += (where.empty() ? "" : ", ") + d;
            const std::string readable = demangled(name);
            const std::string text = folder + " needs " + readable + ", which only " + where + " defines";
            bool excused = false;
            for (std::size_t i = 0; i < table.linkExceptions.size(); ++i) {
                const LinkException& exception = table.linkExceptions[i];
                if (exception.from != folder || std::find(by.begin(), by.end(), exception.to) == by.end()) continue;
                if (std::none_of(exception.names.begin(), exception.names.end(), [&](const std::string& n) { return symbolIsOf(readable, n); }))
                    continue;
                exceptionUsed[i] = true;
                excused = true;
            }
            (excused ? report.excused : report.problems).push_back(text);
        }
    }
    for (std::size_t i = 0; i < table.linkExceptions.size(); ++i) {
        if (exceptionUsed[i]) continue;
        const LinkException& exception = table.linkExceptions[i];
        std::string names;
        for (const std::string& n : exception.names) names += " " + n;
        report.problems.push_back("rule table line " + std::to_string(exception.line) + ": the link exception " + exception.from + " -> " +
                                  exception.to + names + " excuses nothing: remove it");
    }
    return report;
}

// ---- Fixture trees ----------------------------------------------------------------------------

class FixtureTree {
public:
    FixtureTree() {
        root_ = fs::temp_directory_path() / ("mx-structure-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(root_);
    }
    ~FixtureTree() { fs::remove_all(root_); }
    // A file of include lines: "<...>" as written, anything else in quotes.
    void file(const std::string& path, const std::vector<std::string>& includes) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream out(root_ / path);
        for (const std::string& include : includes)
            out << "#include " << (include.front() == '<' ? include : "\"" + include + "\"") << "\n";
    }
    const fs::path& root() const { return root_; }

private:
    static inline int counter_ = 0;
    fs::path root_;
};

RuleTable rulesFrom(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> problems;
    RuleTable table = readRules(in, problems);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    return table;
}

Manifest manifestFrom(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> problems;
    Manifest manifest = readManifest(in, problems);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    return manifest;
}

const char* const kFixtureRules = R"(
platform:
plugin/core: platform
plugin/plan: plugin/core
plugin/view3d: plugin/plan
plugin/models: plugin/view3d
plugin/hub: plugin/models plugin/core
)";

// A well-layered fixture tree with one file per folder of kFixtureRules, each using its rule.
void wellLayered(FixtureTree& tree) {
    tree.file("platform/Log.h", {});
    tree.file("plugin/core/Base.h", {"platform/Log.h"});
    tree.file("plugin/plan/Record.h", {"plugin/core/Base.h"});
    tree.file("plugin/view3d/View.h", {"plugin/plan/Record.h"});
    tree.file("plugin/models/Slots.h", {"plugin/view3d/View.h"});
    tree.file("plugin/hub/Filter.cpp", {"plugin/models/Slots.h", "plugin/core/Base.h"});
}

// Each case adds one file to the well-layered tree and expects the problem it names. Angle-bracket
// includes find the tree's files from the root and from plugin/core (an include directory).
TEST(Structure, CheckerCatchesWhatTheRulesForbid) {
    struct Case {
        const char* what;
        const char* file;
        std::vector<std::string> includes;
        const char* expected;  // a fragment of the one problem expected; null: none
    };
    const Case cases[] = {
        {"a downward include", "plugin/models/Slots.cpp", {"plugin/view3d/View.h"}, nullptr},
        {"a second folder the line lists", "plugin/hub/Deep.cpp", {"plugin/core/Base.h", "plugin/models/Slots.h"}, nullptr},
        {"an include of a folder reached only through another listed one", "plugin/hub/Deep.cpp", {"plugin/plan/Record.h"},
         "plugin/hub may not include plugin/plan (plugin/plan/Record.h): its line does not list it (a folder it lists does: list every "
         "folder it includes directly)"},
        {"an include two folders down", "plugin/models/Deep.cpp", {"plugin/view3d/View.h", "platform/Log.h"},
         "plugin/models may not include platform (platform/Log.h): its line does not list it (a folder it lists does"},
        {"library headers in angle brackets", "plugin/core/Lib.cpp", {"<vector>", "<QString>", "<vtkPolyData.h>"}, nullptr},
        {"a downward angle-bracket include", "plugin/hub/Angle.cpp", {"<plugin/models/Slots.h>"}, nullptr},
        {"the base including a subsystem", "plugin/core/Bad.cpp", {"plugin/models/Slots.h"},
         "plugin/core may not include plugin/models (plugin/models/Slots.h): its line does not list it"},
        {"the 3D view including a feature", "plugin/view3d/Bad.cpp", {"plugin/models/Slots.h"},
         "plugin/view3d may not include plugin/models"},
        {"an angle-bracket include against the rules", "plugin/core/Angle.cpp", {"<plugin/models/Slots.h>"},
         "plugin/core may not include plugin/models"},
        {"an angle-bracket include one folder up", "plugin/view3d/Angle.cpp", {"<vector>", "<plugin/models/Slots.h>"},
         "plugin/view3d may not include plugin/models"},
        {"an include by a short path", "plugin/models/Short.cpp", {"Slots.h"}, "is not a file of the tree"},
        {"an angle-bracket include by a short path", "plugin/models/Short.cpp", {"<Base.h>"},
         "<Base.h> is plugin/core/Base.h of the tree, not named by its full path"},
        {"a folder without a rule", "plugin/newthing/New.cpp", {"plugin/core/Base.h"}, "has no line in the rule table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree tree;
        wellLayered(tree);
        tree.file(c.file, c.includes);
        const std::vector<std::string> problems = checkTree(tree.root(), rulesFrom(kFixtureRules), {"", "plugin/core"});
        if (!c.expected) {
            EXPECT_TRUE(problems.empty()) << joined(problems);
            continue;
        }
        ASSERT_GE(problems.size(), 1u);
        EXPECT_NE(problems.front().find(c.expected), std::string::npos) << joined(problems);
        EXPECT_NE(problems.front().find(c.file), std::string::npos) << joined(problems);
    }
}

TEST(Structure, CheckerFindsCyclesBetweenFoldersTheRulesDoNotCover) {
    FixtureTree tree;
    tree.file("tools/a/A.h", {"tools/b/B.h"});
    tree.file("tools/b/B.h", {"tools/c/C.h"});
    tree.file("tools/c/C.h", {"tools/a/A.h"});
    const std::vector<std::string> problems = checkTree(tree.root(), rulesFrom("tools/a: tools/b\ntools/b: tools/c\ntools/c: tools/a\n"));
    const std::string text = joined(problems);
    EXPECT_NE(text.find("rule table: tools/a may include itself"), std::string::npos) << text;
    EXPECT_NE(text.find("cycle between folders: tools/a -> tools/b -> tools/c -> tools/a"), std::string::npos) << text;
}

// Each folder the rule table lists is one its folder includes directly, in its layer or below it;
// a folder may list one that another listed folder reaches too, when it includes it itself.
TEST(Structure, CheckerReportsRulesThatAreUnusedOrAbove) {
    struct Case {
        const char* what;
        std::string rules;
        std::vector<std::pair<std::string, std::vector<std::string>>> files;  // added to the well-layered tree
        std::vector<std::string> expected;  // fragments of the problems, in order; empty: none
    };
    const std::string base = kFixtureRules;
    const std::string modelsWithCore = "platform:\nplugin/core: platform\nplugin/plan: plugin/core\n"
                                       "plugin/view3d: plugin/plan\nplugin/models: plugin/view3d plugin/core\n"
                                       "plugin/hub: plugin/models plugin/core\n";
    const Case cases[] = {
        {"the well-layered tree", kFixtureRules, {}, {}},
        {"a listed folder another listed one reaches, included directly", modelsWithCore,
         {{"plugin/models/Base.cpp", {"plugin/core/Base.h"}}}, {}},
        {"a listed folder another listed one reaches, included only through it", modelsWithCore, {},
         {"rule table: plugin/models lists plugin/core, but no file of it includes a file of plugin/core"}},
        {"a listed folder nothing includes",
         "platform:\nplugin/core: platform\nplugin/plan: plugin/core\nplugin/view3d: plugin/plan\nplugin/volume: platform\n"
         "plugin/models: plugin/view3d plugin/volume\nplugin/hub: plugin/models plugin/core\n",
         {{"plugin/volume/Grid.h", {"platform/Log.h"}}},
         {"rule table: plugin/models lists plugin/volume, but no file of it includes a file of plugin/volume"}},
        {"a rule for a folder without source files", base + "plugin/empty: plugin/core\n", {}, {"rule table: plugin/empty has no source file"}},
        {"a folder listing one of a layer above", base + "host/cpr: plugin/core platform\n",
         {{"host/cpr/Path.h", {"plugin/core/Base.h", "platform/Log.h"}}},
         {"rule table: host/cpr lists plugin/core, a folder of a layer above its own"}},
        {"a tool listing the plug-in's folder, a layer below", base + "tools/shapes: plugin/core\n",
         {{"tools/shapes/Shape.cpp", {"plugin/core/Base.h"}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree tree;
        wellLayered(tree);
        for (const auto& [path, includes] : c.files) tree.file(path, includes);
        std::istringstream in(c.rules);
        std::vector<std::string> problems;
        const RuleTable table = readRules(in, problems);
        const std::vector<std::string> found = checkTree(tree.root(), table);
        problems.insert(problems.end(), found.begin(), found.end());
        ASSERT_EQ(problems.size(), c.expected.size()) << joined(problems);
        for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_NE(problems[i].find(c.expected[i]), std::string::npos) << joined(problems);
    }
}

TEST(Structure, RuleTableReadsLinkExceptions) {
    std::istringstream in("plugin/core:\nplugin/hub: plugin/core\n# why\nlink plugin/core -> plugin/hub mx::Undo mx::Redo  # comment\n"
                          "link plugin/core plugin/hub mx::Undo\nlink plugin/core -> plugin/hub\n");
    std::vector<std::string> problems;
    const RuleTable table = readRules(in, problems);
    ASSERT_EQ(table.linkExceptions.size(), 1u);
    EXPECT_EQ(table.linkExceptions[0].from, "plugin/core");
    EXPECT_EQ(table.linkExceptions[0].to, "plugin/hub");
    EXPECT_EQ(table.linkExceptions[0].names, (std::vector<std::string>{"mx::Undo", "mx::Redo"}));
    EXPECT_EQ(table.linkExceptions[0].line, 4);
    ASSERT_EQ(problems.size(), 2u) << joined(problems);
    EXPECT_NE(problems[0].find("rule table line 5: a link exception reads"), std::string::npos);
    EXPECT_NE(problems[1].find("rule table line 6: a link exception reads"), std::string::npos);
}

// The folder targets' links against the rule table: each case changes the agreeing manifest's links
// (one "name: links" per target whose links differ) and expects the problems named, in order.
TEST(Structure, TargetGraphAgreesWithTheRuleTable) {
    const std::string rules =
        "platform:\nplugin/core: platform\nplugin/plan: plugin/core platform\nplugin/view3d: plugin/plan\nplugin/hub: plugin/view3d\n";
    // Target, folder, links. platform has a Qt-free part (platform_core) and the Qt part beside it;
    // core a second target (its Qt-free geometry).
    const std::vector<std::tuple<std::string, std::string, std::string>> agreeing = {
        {"platform_core", "platform", ""},
        {"platform", "platform", "platform_core"},
        {"mx_geometry", "plugin/core", ""},
        {"mx_core", "plugin/core", "mx_geometry;platform_core"},
        {"mx_plan", "plugin/plan", "mx_core;platform"},
        {"mx_view3d", "plugin/view3d", "mx_plan"},
        {"mx_hub", "plugin/hub", "mx_view3d"},
    };
    struct Case {
        const char* what;
        std::map<std::string, std::string> links;  // target -> its links instead of the agreeing ones
        std::map<std::string, std::string> other;  // target -> its other_links
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"the agreeing graph", {}, {}, {}},
        {"a listed folder not linked", {{"mx_view3d", ""}}, {},
         {"plugin/view3d: the rule table lists plugin/plan, which no target of plugin/view3d links"}},
        {"a link above the folder", {{"platform_core", "mx_geometry"}}, {},
         {"platform: platform_core links mx_geometry (plugin/core), which the rule table's line for platform does not list"}},
        {"a link the line reaches only through another folder", {{"mx_hub", "mx_view3d;mx_core"}}, {},
         {"plugin/hub: mx_hub links mx_core (plugin/core), which the rule table's line for plugin/hub does not list"}},
        {"a listed folder linked by the folder's other target", {{"mx_core", "mx_geometry"}, {"mx_geometry", "platform_core"}}, {}, {}},
        {"a listed folder linked by neither target of the folder", {{"mx_core", "mx_geometry"}}, {},
         {"plugin/core: the rule table lists platform, which no target of plugin/core links"}},
        {"a library that bundles folders", {{"mx_view3d", ""}}, {{"mx_view3d", "Maxillon"}},
         {"plugin/view3d: mx_view3d links Maxillon, a library of the tree that is not a folder target",
          "plugin/view3d: the rule table lists plugin/plan, which no target of plugin/view3d links"}},
        {"a target the build does not declare", {{"mx_hub", "mx_view3d;mx_unknown"}}, {},
         {"plugin/hub: mx_hub links mx_unknown, which the build does not declare to the structure test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (const auto& [name, folder, links] : agreeing) {
            const auto changed = c.links.find(name);
            const auto other = c.other.find(name);
            text += "target " + name + "\nfolder " + folder + "\nlinks " + (changed == c.links.end() ? links : changed->second) +
                    "\nother_links " + (other == c.other.end() ? std::string() : other->second) + "\n";
        }
        const std::vector<std::string> problems = checkTargetGraph(rulesFrom(rules), manifestFrom(text));
        ASSERT_EQ(problems.size(), c.expected.size()) << joined(problems);
        for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_NE(problems[i].find(c.expected[i]), std::string::npos) << joined(problems);
    }
    // A folder whose targets declare no links (a program, a tool) is not compared.
    const Manifest undeclared = manifestFrom("target app\nfolder apps\nsources apps/main.cpp\n");
    EXPECT_TRUE(checkTargetGraph(rulesFrom("apps: plugin/hub\nplugin/hub:\n"), undeclared).empty());
    // A linking folder without a line.
    const std::vector<std::string> problems = checkTargetGraph(rulesFrom("platform:\n"), manifestFrom("target x\nfolder plugin/new\nlinks\n"));
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_NE(problems.front().find("plugin/new: the folder's targets link folders, but the rule table has no line for it"), std::string::npos);
}

TEST(Structure, QtFreeTargetsIncludeNoQtAndHaveNoQtIncludePath) {
    struct Case {
        const char* what;
        bool qtFree;
        std::vector<std::string> includes;  // of the target's source plugin/volume/Grid.cpp
        std::vector<std::string> headerIncludes;  // of plugin/volume/Grid.h beside it, not listed
        const char* includeDirs;
        const char* expected;  // a fragment of the one problem expected; null: none
    };
    const Case cases[] = {
        {"a Qt-free target", true, {"<vector>", "<vtkImageData.h>", "platform/Log.h"}, {"<cmath>"}, "/src;/usr/include/vtk-9.1", nullptr},
        {"a Qt class header", true, {"<vector>", "<QString>"}, {}, "/src", "Grid.cpp:2: grid is Qt-free but includes the Qt header QString"},
        {"a Qt module's header, in the header beside the source", true, {}, {"<QtCore/qglobal.h>"}, "/src",
         "Grid.h:1: grid is Qt-free but includes the Qt header QtCore/qglobal.h"},
        {"VTK's Qt widget", true, {"<QVTKOpenGLNativeWidget.h>"}, {}, "/src", "includes the Qt header QVTKOpenGLNativeWidget.h"},
        {"Qt's include path from what it links", true, {}, {}, "/src;/usr/include/x86_64-linux-gnu/qt5/;/usr/include/x86_64-linux-gnu/qt5/QtCore",
         "grid (plugin/volume) is Qt-free but has Qt's include path: /usr/include/x86_64-linux-gnu/qt5/, /usr/include/x86_64-linux-gnu/qt5/QtCore"},
        {"a target that may use Qt", false, {"<QString>"}, {"<QtCore/qglobal.h>"}, "/usr/include/x86_64-linux-gnu/qt5/QtCore", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree tree;
        tree.file("platform/Log.h", {});
        tree.file("plugin/volume/Grid.cpp", c.includes);
        tree.file("plugin/volume/Grid.h", c.headerIncludes);
        const Manifest manifest = manifestFrom(std::string("nm nm\ntarget grid\nfolder plugin/volume\nqt_free ") + (c.qtFree ? "1" : "0") +
                                               "\nsources plugin/volume/Grid.cpp\nincludes " + c.includeDirs + "\nobjects\n");
        const std::vector<std::string> problems = checkQtFree(tree.root(), manifest);
        if (!c.expected) {
            EXPECT_TRUE(problems.empty()) << joined(problems);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << joined(problems);
        EXPECT_NE(problems.front().find(c.expected), std::string::npos) << joined(problems);
    }
    // Only the targets the build declares Qt-free are: a target without a qt_free line may use Qt.
    FixtureTree tree;
    tree.file("plugin/volume/Grid.cpp", {"<QString>"});
    const Manifest manifest = manifestFrom("target grid\nfolder plugin/volume\nsources plugin/volume/Grid.cpp\nincludes /usr/include/x86_64-linux-gnu/qt5\n");
    EXPECT_TRUE(checkQtFree(tree.root(), manifest).empty());
}

TEST(Structure, WidgetFreeTargetsIncludeNoWidgetsAndHaveNoWidgetsIncludePath) {
    const std::string qt = "/usr/include/x86_64-linux-gnu/qt5";
    struct Case {
        const char* what;
        const char* folder;
        const char* kind;  // the manifest's lines for the target's kind
        std::vector<std::string> includes;        // of plugin/implant/logic/Selection.cpp
        std::vector<std::string> headerIncludes;  // of the header beside it, not listed
        std::string includeDirs;
        const char* expected;  // a fragment of the one problem expected; null: none
    };
    const Case cases[] = {
        {"Qt Core and Gui", "plugin/implant/logic", "widgets_free 1", {"<QString>", "<QColor>", "plugin/plan/Record.h"}, {"<QtCore/qglobal.h>"},
         "/src;" + qt + ";" + qt + "/QtCore;" + qt + "/QtGui", nullptr},
        {"Qt Widgets' include path from what it links", "plugin/implant/logic", "widgets_free 1", {"<QString>"}, {},
         "/src;" + qt + "/QtCore;" + qt + "/QtWidgets", "sel (plugin/implant/logic) is widget-free but has Qt Widgets' include path: /usr/include/x86_64-linux-gnu/qt5/QtWidgets"},
        {"a widget header by its module path", "plugin/implant/logic", "widgets_free 1", {"<QString>", "<QtWidgets/QWidget>"}, {}, "/src;" + qt,
         "Selection.cpp:2: sel is widget-free but includes the Qt Widgets header QtWidgets/QWidget"},
        {"in the header beside the source", "plugin/implant/logic", "widgets_free 1", {}, {"<QtUiTools/QUiLoader>"}, "/src",
         "Selection.h:1: sel is widget-free but includes the Qt Widgets header QtUiTools/QUiLoader"},
        {"a logic folder not declared widget-free", "plugin/implant/logic", "widgets_free 0", {"<QString>"}, {}, "/src;" + qt + "/QtCore",
         "sel (plugin/implant/logic) is a logic folder but not declared WIDGETS_FREE (or QT_FREE)"},
        {"a Qt-free logic folder", "plugin/implant/logic", "qt_free 1", {"<vector>"}, {}, "/src", nullptr},
        {"a window folder may use widgets", "plugin/implant", "widgets_free 0", {"<QWidget>", "<QtWidgets/QDialog>"}, {},
         "/src;" + qt + "/QtWidgets", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree tree;
        tree.file("plugin/plan/Record.h", {});
        tree.file("plugin/implant/logic/Selection.cpp", c.includes);
        tree.file("plugin/implant/logic/Selection.h", c.headerIncludes);
        const Manifest manifest = manifestFrom(std::string("nm nm\ntarget sel\nfolder ") + c.folder + "\n" + c.kind +
                                               "\nsources plugin/implant/logic/Selection.cpp\nincludes " + c.includeDirs + "\nobjects\n");
        const std::vector<std::string> problems = checkWidgetsFree(tree.root(), manifest);
        if (!c.expected) {
            EXPECT_TRUE(problems.empty()) << joined(problems);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << joined(problems);
        EXPECT_NE(problems.front().find(c.expected), std::string::npos) << joined(problems);
    }
}

TEST(Structure, SymbolsBelongToTheirClassesFunctionsAndNamespaces) {
    struct Case {
        const char* symbol;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"mx::MXUndoManager::undo()", "mx::MXUndoManager", true},
        {"mx::MXUndoManager::~MXUndoManager()", "mx::MXUndoManager", true},
        {"vtable for mx::MXUndoManager", "mx::MXUndoManager", true},
        {"non-virtual thunk to mx::MXUndoManager::undo()", "mx::MXUndoManager", true},
        {"mx::registerKinds(int)", "mx::registerKinds", true},
        {"mx::Box<int>::size() const", "mx::Box", true},
        {"mx::MXUndoManagerView::undo()", "mx::MXUndoManager", false},
        {"mx::MXUndoManager::undo()", "MXUndoManager", false},
        {"vtable for mx::Other", "mx::MXUndoManager", false},
    };
    for (const Case& c : cases) EXPECT_EQ(symbolIsOf(c.symbol, c.name), c.expected) << c.symbol << " / " << c.name;
}

// nm's output as readSymbols reads it, from a stand-in nm: global definitions (weak ones too),
// undefined symbols, and the lines it skips; a failing nm is a problem.
TEST(Structure, SymbolReaderKeepsGlobalDefinitionsAndUndefinedSymbols) {
    FixtureTree tree;
    tree.file("objects/a.o", {});
    tree.file("objects/b.o", {});
    const std::string a = (tree.root() / "objects/a.o").string();
    const std::string b = (tree.root() / "objects/b.o").string();
    const auto fakeNm = [&](const std::string& body) {
        const fs::path script = tree.root() / "nm";
        std::ofstream(script) << "#!/bin/sh\n" << body;
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    };
    const std::string manifest = "target lower\nfolder plugin/core\nobjects " + a + "\ntarget upper\nfolder plugin/hub\nobjects " + b + "\n";

    Manifest good = manifestFrom(manifest);
    good.nm = fakeNm("cat <<EOF\n" + a + ": _Z7definedv T 0 4\n" + a + ": _Z4weakv W 0 4\n" + a + ": _Z6uniquev u 0 4\n" + a +
                     ": _Z8absolutev A 0 0\n" + a + ": _ZTV6Vtable V 0 8\n" + a +
                     ": _Z5localv t 0 4\n" + a + ": _Z6neededv U\n" + a + ": _Z4weakv U\n" + a + ": _Z8weakrefv w\n" + a +
                     ": _Z5oddlyv XY 0 0\n/elsewhere.o: _Z5otherv T 0 4\nnm: a warning\n" + b + ": _Z6neededv T 0 8\nEOF\n");
    std::vector<std::string> problems;
    const std::map<std::string, FolderSymbols> symbols = readSymbols(good, problems);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols.at("plugin/core").defined, (std::set<std::string>{"_Z7definedv", "_Z4weakv", "_Z6uniquev", "_Z8absolutev", "_ZTV6Vtable"}));
    EXPECT_EQ(symbols.at("plugin/core").needed, (std::set<std::string>{"_Z6neededv"}));
    EXPECT_EQ(symbols.at("plugin/hub").defined, (std::set<std::string>{"_Z6neededv"}));
    EXPECT_TRUE(symbols.at("plugin/hub").needed.empty());

    Manifest failing = manifestFrom(manifest);
    failing.nm = fakeNm("echo 'nm: a.o: file format not recognized'\nexit 1\n");
    problems.clear();
    readSymbols(failing, problems);
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_NE(problems.front().find("failed:\nnm: a.o: file format not recognized"), std::string::npos) << problems.front();
}

// The link fixture (fixtures/link, built with the tree): plugin/core's Steps.cpp needs
// fixture::History::undo(), which only plugin/hub defines.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* binary = std::getenv("MX_BINARY_DIR");
        ASSERT_NE(binary, nullptr) << "MX_BINARY_DIR is not set";
        std::ifstream in(fs::path(binary) / "structure/fixture-link.txt");
        ASSERT_TRUE(in) << "the build wrote no structure/fixture-link.txt";
        std::vector<std::string> problems;
        manifest_ = readManifest(in, problems);
        ASSERT_TRUE(problems.empty()) << joined(problems);
        ASSERT_EQ(manifest_.targets.size(), 4u);
    }
    // The manifest without the targets named.
    Manifest without(const std::set<std::string>& names) const {
        Manifest manifest = manifest_;
        std::erase_if(manifest.targets, [&](const FolderTarget& target) { return names.count(target.name) > 0; });
        EXPECT_EQ(manifest.targets.size(), manifest_.targets.size() - names.size());
        return manifest;
    }
    LinkReport check(const Manifest& manifest, const std::string& exceptions = {}) const {
        std::vector<std::string> problems;
        const std::map<std::string, FolderSymbols> symbols = readSymbols(manifest, problems);
        EXPECT_TRUE(problems.empty()) << joined(problems);
        return checkLinks(rulesFrom("plugin/core:\nplugin/hub: plugin/core\nplugin/volume:\n" + exceptions), symbols);
    }
    Manifest manifest_;
};

TEST_F(LinkFixture, AnUpwardLinkDependencyFails) {
    const LinkReport report = check(manifest_);
    EXPECT_EQ(report.problems, (std::vector<std::string>{"plugin/core needs fixture::History::undo(), which only plugin/hub defines"}));
    EXPECT_TRUE(report.excused.empty());
}

TEST_F(LinkFixture, TheTreeWithoutItPasses) {
    const LinkReport report = check(without({"mx_structure_fixture_steps"}));
    EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
}

TEST_F(LinkFixture, ALinkExceptionExcusesItAndIsReported) {
    const LinkReport report = check(manifest_, "link plugin/core -> plugin/hub fixture::History\n");
    EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
    EXPECT_EQ(report.excused, (std::vector<std::string>{"plugin/core needs fixture::History::undo(), which only plugin/hub defines"}));
}

TEST_F(LinkFixture, ALinkExceptionForAnotherNameOrFolderExcusesNothing) {
    for (const char* exception : {"link plugin/core -> plugin/hub fixture::Other\n", "link plugin/core -> plugin/volume fixture::History\n",
                                  "link plugin/hub -> plugin/core fixture::History\n"}) {
        SCOPED_TRACE(exception);
        const LinkReport report = check(manifest_, exception);
        ASSERT_EQ(report.problems.size(), 2u) << joined(report.problems);
        EXPECT_EQ(report.problems[0], "plugin/core needs fixture::History::undo(), which only plugin/hub defines");
        EXPECT_NE(report.problems[1].find("rule table line 4: the link exception"), std::string::npos) << report.problems[1];
        EXPECT_NE(report.problems[1].find("excuses nothing: remove it"), std::string::npos) << report.problems[1];
    }
}

TEST_F(LinkFixture, AMissingObjectFileFails) {
    Manifest manifest = manifest_;
    manifest.targets.front().objects.push_back("/nonexistent/Missing.cpp.o");
    std::vector<std::string> problems;
    readSymbols(manifest, problems);
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_NE(problems.front().find("/nonexistent/Missing.cpp.o of mx_structure_fixture_core is missing"), std::string::npos);
}

// The fixture's hub links its core for the objects only ($<LINK_ONLY:...>); the Qt-free target links
// Qt (an imported library, not a folder).
TEST_F(LinkFixture, TheBuildsLinksAreComparedWithTheRuleTable) {
    struct Case {
        const char* rules;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"plugin/core:\nplugin/hub: plugin/core\nplugin/volume:\n", {}},
        {"plugin/core:\nplugin/hub:\nplugin/volume:\n",
         {"plugin/hub: mx_structure_fixture_hub links mx_structure_fixture_core (plugin/core), which the rule table's line for plugin/hub does "
          "not list"}},
        {"plugin/core:\nplugin/hub: plugin/core\nplugin/volume: plugin/core\n",
         {"plugin/volume: the rule table lists plugin/core, which no target of plugin/volume links"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        EXPECT_EQ(checkTargetGraph(rulesFrom(c.rules), manifest_), c.expected);
    }
}

TEST_F(LinkFixture, AQtFreeTargetThatLinksQtHasQtsIncludePath) {
    const char* source = std::getenv("MX_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "MX_SOURCE_DIR is not set";
    const std::vector<std::string> problems = checkQtFree(source, manifest_);
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_NE(problems.front().find("mx_structure_fixture_qt (plugin/volume) is Qt-free but has Qt's include path"), std::string::npos)
        << problems.front();
    EXPECT_TRUE(checkQtFree(source, without({"mx_structure_fixture_qt"})).empty());
}

// ---- Headers included once ---------------------------------------------------------------------

// The headers (.h) under the given folders of `root` without a `#pragma once` line, relative to
// the root, sorted. The one-header compile checks include each header twice, but only the headers
// that no .cpp of their own includes first (mx_add_header_check); this rule covers every header.
std::vector<std::string> headersWithoutPragmaOnce(const fs::path& root, const std::vector<std::string>& folders) {
    std::vector<std::string> missing;
    for (const std::string& folder : folders) {
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::string line;
            bool found = false;
            while (!found && std::getline(in, line)) {
                const auto first = line.find_first_not_of(" \t");
                const auto last = line.find_last_not_of(" \t\r");
                found = first != std::string::npos && line.substr(first, last - first + 1) == "#pragma once";
            }
            if (!found) missing.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::sort(missing.begin(), missing.end());
    return missing;
}

TEST(Structure, PragmaOnceRuleFindsHeadersWithoutIt) {
    const fs::path dir = fs::temp_directory_path() / ("mx_structure_pragma_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "lib/sub");
    fs::create_directories(dir / "other");
    const auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
    write("lib/Once.h", "// A header.\n#pragma once\nint f();\n");
    write("lib/sub/Indented.h", "  #pragma once  \nint g();\n");
    write("lib/Guarded.h", "#ifndef GUARDED_H\n#define GUARDED_H\nint h();\n#endif\n");
    write("lib/sub/Commented.h", "// #pragma once\nint i();\n");
    write("lib/Source.cpp", "int j();\n");
    write("other/Outside.h", "int k();\n");
    EXPECT_EQ(headersWithoutPragmaOnce(dir, {"lib", "missing"}), (std::vector<std::string>{"lib/Guarded.h", "lib/sub/Commented.h"}));
    fs::remove_all(dir);
}

// ---- The tree ---------------------------------------------------------------------------------

class Tree : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("MX_SOURCE_DIR");
        const char* binary = std::getenv("MX_BINARY_DIR");
        ASSERT_NE(source, nullptr) << "MX_SOURCE_DIR is not set";
        ASSERT_NE(binary, nullptr) << "MX_BINARY_DIR is not set";
        root_ = source;
        std::ifstream table(root_ / "tests/structure/layers.txt");
        ASSERT_TRUE(table) << "tests/structure/layers.txt is missing";
        std::vector<std::string> problems;
        rules_ = readRules(table, problems);
        ASSERT_TRUE(problems.empty()) << joined(problems);
        std::ifstream manifest(fs::path(binary) / "structure/targets.txt");
        ASSERT_TRUE(manifest) << "the build wrote no structure/targets.txt";
        manifest_ = readManifest(manifest, problems);
        ASSERT_TRUE(problems.empty()) << joined(problems);
    }
    fs::path root_;
    RuleTable rules_;
    Manifest manifest_;
};

TEST_F(Tree, KeepsItsLayers) {
    const std::vector<std::string> problems = checkTree(root_, rules_, angleDirsOf(root_, manifest_));
    EXPECT_TRUE(problems.empty()) << problems.size() << " problem(s) with the layers:\n" << joined(problems);
}

TEST_F(Tree, LinksDownward) {
    std::vector<std::string> problems;
    const std::map<std::string, FolderSymbols> symbols = readSymbols(manifest_, problems);
    ASSERT_TRUE(problems.empty()) << joined(problems);
    EXPECT_GE(symbols.size(), 20u) << "the build declares too few folder targets";
    const LinkReport report = checkLinks(rules_, symbols);
    if (!report.excused.empty())
        std::cout << report.excused.size() << " upward link dependencies excused by the rule table's link exceptions (to be mended):\n"
                  << joined(report.excused);
    EXPECT_TRUE(report.problems.empty()) << report.problems.size() << " link-level problem(s):\n" << joined(report.problems);
}

// The build's target graph and the rule table agree, and every folder of platform/, host/ and plugin/
// in the table has folder targets whose links are declared.
TEST_F(Tree, TargetGraphIsTheRuleTable) {
    std::vector<std::string> problems = checkTargetGraph(rules_, manifest_);
    std::set<std::string> declared;
    for (const FolderTarget& target : manifest_.targets)
        if (target.linked) declared.insert(target.folder);
    for (const auto& [folder, listed] : rules_.direct)
        if ((folder == "platform" || folder.rfind("host/", 0) == 0 || folder.rfind("plugin/", 0) == 0) && !declared.count(folder))
            problems.push_back(folder + ": no folder target of it declares its links (mx_structure_target LINKED)");
    EXPECT_TRUE(problems.empty()) << problems.size() << " difference(s) between the build's target graph and the rule table:\n"
                                  << joined(problems);
}

TEST_F(Tree, QtFreeTargetsUseNoQt) {
    const auto qtFree = std::count_if(manifest_.targets.begin(), manifest_.targets.end(), [](const FolderTarget& t) { return t.qtFree; });
    EXPECT_GE(qtFree, 4) << "the build declares too few Qt-free targets";
    const std::vector<std::string> problems = checkQtFree(root_, manifest_);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(Tree, WidgetFreeTargetsUseNoWidgets) {
    const auto widgetsFree =
        std::count_if(manifest_.targets.begin(), manifest_.targets.end(), [](const FolderTarget& t) { return t.widgetsFree; });
    EXPECT_GE(widgetsFree, 1) << "the build declares no widget-free target";
    const std::vector<std::string> problems = checkWidgetsFree(root_, manifest_);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(Tree, HeadersAreIncludedOnce) {
    const std::vector<std::string> missing = headersWithoutPragmaOnce(root_, {"platform", "host", "plugin", "apps", "tools", "tests"});
    EXPECT_TRUE(missing.empty()) << missing.size() << " header(s) without #pragma once:\n" << joined(missing);
}

// The build's widget check (mx_widget_link, cmake/MxHelpers.cmake), which fails the configuration on a
// feature's logic folder target or a program of its tests that reaches a widget, on the fixture
// targets of tests/structure/CMakeLists.txt: the chain by which each reaches one. None for the
// objects of the folders below the windows, a feature's logic, the test main without widgets and VTK
// without its Qt widget (Qt Widgets reach them only through the platform layer); the first link
// that brings one otherwise, through objects-only links, plug-in folders and imported libraries.
TEST(WidgetCheck, NamesTheChainToAWidgetAboveThePlatformLayer) {
    const char* binary = std::getenv("MX_BINARY_DIR");
    ASSERT_NE(binary, nullptr) << "MX_BINARY_DIR is not set";
    std::ifstream in(fs::path(binary) / "structure/fixture-widgets.txt");
    ASSERT_TRUE(in) << "the build wrote no structure/fixture-widgets.txt";
    std::map<std::string, std::string> found;
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        std::string chain = line.substr(colon + 1);
        if (!chain.empty() && chain.front() == ' ') chain.erase(0, 1);
        found[line.substr(0, colon)] = chain;
    }
    const std::string f = "mx_widget_fixture_";
    const std::map<std::string, std::string> expected = {
        {f + "records", ""},
        {f + "teeth_logic", ""},
        {f + "logic_program", ""},
        {f + "teeth_windows", f + "teeth_windows -> mx_teeth -> host_surface"},
        {f + "windows_library", f + "windows_library -> host"},
        {f + "window_folder", f + "window_folder -> host_view2d"},
        {f + "core_widgets", f + "core_widgets -> mx_core_widgets -> Qt5::Widgets"},
        {f + "qt_main", f + "qt_main -> mx_testmain -> Qt5::Widgets"},
        {f + "vtk_widget", f + "vtk_widget -> VTK::GUISupportQt -> Qt5::Widgets"},
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
