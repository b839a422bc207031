// The layering of the tree: every quoted include of platform/, host/, plugin/, apps/ and tools/
// names a file of the tree by its full path, stays inside what the rule table
// (tests/structure/layers.txt) allows its folder, and no two folders include each other, directly or
// through others.
//
// The checker is tried on small fixture trees first (what it must catch), then on the tree itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Folder -> folders it may include (itself always).
using Rules = std::map<std::string, std::set<std::string>>;

struct Include {
    std::string file;      // the including file, relative to the root
    std::string included;  // the quoted path as written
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

// Parses "folder: a b c" lines; '#' starts a comment. Errors go to `problems`.
Rules readRules(std::istream& in, std::vector<std::string>& problems) {
    Rules rules;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            problems.push_back("rule table line " + std::to_string(number) + " has no ':'");
            continue;
        }
        std::istringstream head(line.substr(0, colon));
        std::string folder;
        head >> folder;
        if (rules.count(folder)) problems.push_back("rule table names " + folder + " twice");
        std::set<std::string>& allowed = rules[folder];
        std::istringstream rest(line.substr(colon + 1));
        for (std::string target; rest >> target;) allowed.insert(target);
    }
    return rules;
}

std::vector<Include> readIncludes(const fs::path& root) {
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> includes;
    for (const std::string& top : kCheckedTops) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string text;
            int number = 0;
            while (std::getline(in, text)) {
                ++number;
                std::smatch match;
                if (std::regex_search(text, match, includeLine)) includes.push_back({file, match[1].str(), number});
            }
        }
    }
    std::sort(includes.begin(), includes.end(), [](const Include& a, const Include& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return includes;
}

// Every problem of the tree at `root` under `rules`, one line each.
std::vector<std::string> checkTree(const fs::path& root, const Rules& rules) {
    std::vector<std::string> problems;

    // The rule table itself must be an order: no folder may reach itself through the rules.
    for (const auto& [folder, allowed] : rules) {
        std::set<std::string> seen;
        std::vector<std::string> stack{allowed.begin(), allowed.end()};
        while (!stack.empty()) {
            const std::string next = stack.back();
            stack.pop_back();
            if (next == folder) {
                problems.push_back("rule table: " + folder + " may include itself through other folders");
                break;
            }
            if (!seen.insert(next).second) continue;
            if (auto it = rules.find(next); it != rules.end()) stack.insert(stack.end(), it->second.begin(), it->second.end());
        }
    }

    // Folder graph with one example include per edge.
    std::map<std::string, std::map<std::string, std::string>> edges;
    std::set<std::string> folders;
    for (const Include& include : readIncludes(root)) {
        const std::string where = include.file + ":" + std::to_string(include.line);
        const std::string from = folderOf(include.file);
        folders.insert(from);
        if (!fs::is_regular_file(root / include.included)) {
            problems.push_back(where + ": \"" + include.included + "\" is not a file of the tree named by its full path");
            continue;
        }
        const std::string to = folderOf(include.included);
        if (to == from) continue;
        edges[from].emplace(to, where + " includes " + include.included);
        const auto rule = rules.find(from);
        if (rule == rules.end()) {
            problems.push_back(where + ": folder " + from + " has no line in the rule table");
        } else if (!rule->second.count(to)) {
            problems.push_back(where + ": " + from + " may not include " + to + " (" + include.included + ")");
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

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

// ---- Fixture trees ----------------------------------------------------------------------------

class FixtureTree {
public:
    FixtureTree() {
        root_ = fs::temp_directory_path() / ("mx-structure-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(root_);
    }
    ~FixtureTree() { fs::remove_all(root_); }
    void file(const std::string& path, const std::vector<std::string>& includes) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream out(root_ / path);
        for (const std::string& include : includes) out << "#include \"" << include << "\"\n";
    }
    const fs::path& root() const { return root_; }

private:
    static inline int counter_ = 0;
    fs::path root_;
};

Rules rulesFrom(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> problems;
    Rules rules = readRules(in, problems);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    return rules;
}

const char* const kFixtureRules = R"(
platform:
plugin/core: platform
plugin/plan: plugin/core platform
plugin/view3d: plugin/plan plugin/core platform
plugin/models: plugin/view3d plugin/plan plugin/core platform
plugin/hub: plugin/models plugin/view3d plugin/plan plugin/core platform
)";

// A well-layered fixture: each case adds one file and expects the problem it names.
TEST(Structure, CheckerCatchesWhatTheRulesForbid) {
    struct Case {
        const char* what;
        const char* file;
        std::vector<std::string> includes;
        const char* expected;  // a fragment of the one problem expected; null: none
    };
    const Case cases[] = {
        {"a downward include", "plugin/models/Slots.cpp", {"plugin/view3d/View.h", "plugin/core/Base.h"}, nullptr},
        {"the base including a subsystem", "plugin/core/Bad.cpp", {"plugin/models/Slots.h"},
         "plugin/core may not include plugin/models"},
        {"the 3D view including a feature", "plugin/view3d/Bad.cpp", {"plugin/models/Slots.h"},
         "plugin/view3d may not include plugin/models"},
        {"an include by a short path", "plugin/models/Short.cpp", {"Slots.h"}, "is not a file of the tree"},
        {"a folder without a rule", "plugin/newthing/New.cpp", {"plugin/core/Base.h"}, "has no line in the rule table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree tree;
        tree.file("platform/Log.h", {});
        tree.file("plugin/core/Base.h", {"platform/Log.h"});
        tree.file("plugin/plan/Record.h", {"plugin/core/Base.h"});
        tree.file("plugin/view3d/View.h", {"plugin/plan/Record.h"});
        tree.file("plugin/models/Slots.h", {"plugin/view3d/View.h"});
        tree.file("plugin/hub/Filter.cpp", {"plugin/models/Slots.h", "plugin/core/Base.h"});
        tree.file(c.file, c.includes);
        const std::vector<std::string> problems = checkTree(tree.root(), rulesFrom(kFixtureRules));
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

// ---- The tree ---------------------------------------------------------------------------------

TEST(Structure, TheTreeKeepsItsLayers) {
    const char* source = std::getenv("MX_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "MX_SOURCE_DIR is not set";
    const fs::path root(source);
    std::ifstream table(root / "tests/structure/layers.txt");
    ASSERT_TRUE(table) << "tests/structure/layers.txt is missing";
    std::vector<std::string> problems;
    const Rules rules = readRules(table, problems);
    ASSERT_TRUE(problems.empty()) << joined(problems);
    problems = checkTree(root, rules);
    EXPECT_TRUE(problems.empty()) << problems.size() << " include(s) against the layers:\n" << joined(problems);
}

}  // namespace
