// The name box's typing: focus, the characters kept, the length limit, Backspace and Enter.
#include <gtest/gtest.h>

#include "clan/page/page.hpp"
#include "support/systems.hpp"

namespace vorl::clan {
namespace {

using engine::KeyCode;

// Nothing here clears the message queues between frames, so a test that runs several frames relies
// on the typing system reading each message once.
struct Box {
    engine::World w;
    test_support::Sys typing;

    Box() {
        w.insert_resource(Ui{});
        w.insert_resource(engine::Messages<engine::KeyboardInput>{});
        w.insert_resource(engine::Messages<engine::TextInput>{});
        typing = test_support::add_system(w, &clan::typing);
    }
    Ui& ui() { return *w.resource_mut<Ui>(); }
    void key(KeyCode k, bool pressed = true) {
        w.resource_mut<engine::Messages<engine::KeyboardInput>>()->write({k, pressed, false});
    }
    void text(const char* t) { w.resource_mut<engine::Messages<engine::TextInput>>()->write({t}); }
    void frame() { typing.run(); }
};

TEST(ClanTyping, KeepsOnlyWhatTheNameRuleAllows) {
    // The second literal is split before C because a hex escape takes in the hex digits that
    // follow it, and C is one.
    struct Case {
        std::vector<const char*> texts;
        const char* name;
    } cases[] = {
        {{"Red", " ", "Fox", "-", "9"}, "Red Fox-9"},
        {{"Wolves", "!"}, "Wolves"},
        {{"A\tB\x1b"
          "C\x7f"},
         "ABC"},                                     // control characters
        {{"Élan", "\u00a0", "x"}, "lanx"},           // non-ASCII characters fall out whole
        {{"abcdefghij", "klmnop"}, "abcdefghijkl"},  // one message, taken up to 12
    };
    for (const Case& c : cases) {
        Box b;
        b.ui().typing = true;
        // The texts are queued before the single frame, so the limit spans messages: ten letters
        // from the first leave room for two of the six in "klmnop".
        for (const char* t : c.texts) b.text(t);
        b.frame();
        EXPECT_EQ(b.ui().name, c.name);
    }
}

TEST(ClanTyping, WithoutFocusNothingIsTypedNorKept) {
    Box b;
    b.text("Lost");
    b.key(KeyCode::Backspace);
    b.ui().name = "Ab";
    // The unfocused frame has to use up the queued text and Backspace; if it left them unread, the
    // focused frame below would apply them to "Ab".
    b.frame();
    EXPECT_EQ(b.ui().name, "Ab");
    b.ui().typing = true;
    b.frame();
    EXPECT_EQ(b.ui().name, "Ab");
}

TEST(ClanTyping, BackspaceAtTheLimitAndTheKeysThatEndTyping) {
    Box b;
    b.ui().typing = true;
    // Exactly 12 characters with the space, so "x" finds no room; after one Backspace there are 11
    // and "S" fits again.
    b.ui().name = "Twelve chars";
    b.text("x");
    b.frame();
    EXPECT_EQ(b.ui().name, "Twelve chars");
    b.key(KeyCode::Backspace);
    b.key(KeyCode::Backspace, false);  // a release deletes nothing
    b.frame();
    EXPECT_EQ(b.ui().name, "Twelve char");
    b.text("S");
    b.frame();
    EXPECT_EQ(b.ui().name, "Twelve charS");

    b.key(KeyCode::Escape);
    b.frame();
    EXPECT_TRUE(b.ui().typing);
    for (KeyCode end : {KeyCode::Enter, KeyCode::NumpadEnter, KeyCode::Tab}) {
        // Focus is set again on each pass because the previous key switched it off.
        b.ui().typing = true;
        b.ui().name = "Ab";
        b.key(end);
        b.text("c");  // in the same frame, after the key
        b.frame();
        EXPECT_FALSE(b.ui().typing);
        EXPECT_EQ(b.ui().name, "Ab");
    }

    b.ui().typing = true;
    b.ui().name.clear();
    // Backspace on an empty name must leave it empty, with nothing to remove.
    b.key(KeyCode::Backspace);
    b.frame();
    EXPECT_EQ(b.ui().name, "");
}

}  // namespace
}  // namespace vorl::clan
