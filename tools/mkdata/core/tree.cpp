/*
 * Collects generated files by normalized path and runs the content modules that supply them.
 * Register objects enter their functions in a shared list during static initialization;
 * run_contents later calls them in name order on one tree. Refused additions become error texts
 * tagged with the running module's name, so a run goes on and can report several at once.
 */
#include <algorithm>

#include "engine/log.hpp"
#include "mkdata.hpp"
#include "pex/pex.hpp"

namespace mkdata {

namespace {

using Contents = std::vector<std::pair<std::string, void (*)(Tree&)>>;
// A static inside the function exists from the first call on, so Register objects in other source
// files can use it whatever their initialization order.
Contents& registry() {
    static Contents contents;
    return contents;
}

// A path that can be a key and a file under the output folder: no empty, "." or ".." segment.
bool sound_path(std::string_view path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view seg = path.substr(start, slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// Where archives mount: by the sorted path of their file; loose files after every archive.
std::string mount_order(const std::string& archive) {
    // String comparison treats characters as unsigned, so "\xff" sorts after any ordinary path.
    return archive == kLoose ? std::string("\xff") : archive + ".pex";
}

}  // namespace

void Tree::fail(std::string_view text) {
    errors.push_back(engine::str(content, ": ", text));
}

void Tree::add(std::string_view path, Bytes bytes, std::string_view archive) {
    const std::string key = vorl::pex::normalize_path(path);
    std::string arc = vorl::pex::normalize_path(archive);
    // Without an archive name the first folder is taken: "model/man/a.elu" goes to "model".
    if (arc.empty()) arc = key.substr(0, key.find('/'));
    if (!sound_path(key)) return fail(engine::str("bad path \"", path, "\""));
    if (arc != kLoose && (!sound_path(arc) || key.compare(0, arc.size() + 1, arc + "/") != 0)) {
        return fail(engine::str(key, ": archive \"", arc, "\" is not one of its folders"));
    }
    if (arc == kLoose && key.ends_with(".pex")) {
        return fail(
            engine::str(key, ": a loose file cannot end in .pex (it would mount as an archive)"));
    }
    if (files.count(key)) return fail(engine::str(key, ": added twice"));
    files[key] = File{std::move(bytes), std::move(arc)};
}

void Tree::add_text(std::string_view path, std::string_view text, std::string_view archive) {
    add(path, Bytes(text.begin(), text.end()), archive);
}

void Tree::override_in(std::string_view archive, std::string_view path, Bytes bytes) {
    const std::string key = vorl::pex::normalize_path(path);
    auto it = files.find(key);
    if (it == files.end()) return fail(engine::str(key, ": nothing to override"));
    const std::string arc = vorl::pex::normalize_path(archive);
    // "model/man" may override a file in "model", because "model/man.pex" sorts after "model.pex";
    // the reverse is refused.
    if (mount_order(arc) <= mount_order(it->second.archive)) {
        return fail(engine::str(key, ": archive \"", arc, "\" does not mount after \"",
                                it->second.archive, "\""));
    }
    // The old entry has to leave the map first, or add would refuse the key as a duplicate.
    File old = std::move(it->second);
    files.erase(it);
    add(key, std::move(bytes), arc);
    if (files.count(key)) {
        shadowed.emplace_back(key, std::move(old));
    } else {
        files[key] = std::move(old);  // the new archive was refused: keep the old copy
    }
}

Register::Register(const char* name, void (*fn)(Tree&)) {
    registry().emplace_back(name, fn);
}

void run_contents(Tree& tree) {
    Contents contents = registry();
    // Registration order across source files is not fixed, so sorting by name keeps runs
    // repeatable.
    std::sort(contents.begin(), contents.end());
    for (const auto& [name, fn] : contents) {
        tree.content = name;
        fn(tree);
    }
    tree.content.clear();
}

}  // namespace mkdata
