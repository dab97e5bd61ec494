// The smallest data set: a text file, an XML file, and one file that a later archive overrides.
#include "mkdata.hpp"

namespace {

void add_base(mkdata::Tree& tree) {
    tree.add_text("system/mkdata.txt", "made by vorl-mkdata\n");
    tree.add_text("system/mkdata.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<MKDATA version=\"1\">\n"
                  "  <FILE name=\"system/mkdata.txt\"/>\n"
                  "</MKDATA>\n");
    // system.pex holds "patch/notes.txt"; system/patch.pex mounts after it and wins.
    tree.add_text("system/patch/notes.txt", "base\n");
    const std::string_view patched = "patched\n";
    tree.override_in("system/patch", "system/patch/notes.txt",
                     mkdata::Bytes(patched.begin(), patched.end()));
}

mkdata::Register r("base", add_base);

}  // namespace
