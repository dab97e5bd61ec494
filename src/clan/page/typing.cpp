// The name box: keys typed while it has the focus edit the name that Create and Rename take.
#include "clan/page/page.hpp"

namespace vorl::clan {

using namespace engine;

namespace {

constexpr std::size_t kNameMax = 12;

bool allowed(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_';
}

}  // namespace

void typing(MessageReader<KeyboardInput> keys, MessageReader<TextInput> texts, ResMut<Ui> ui) {
    // Both streams are read every frame, so nothing typed without the focus comes back later.
    const auto key_list = keys.read();
    const auto text_list = texts.read();
    for (const KeyboardInput& k : key_list) {
        if (!k.pressed || !ui.get().typing) continue;
        if (k.key == KeyCode::Backspace) {
            Ui& u = ui.get_mut();
            // Remove the last character whole, should the box ever hold more than ASCII.
            while (!u.name.empty() && (static_cast<unsigned char>(u.name.back()) & 0xC0) == 0x80)
                u.name.pop_back();
            if (!u.name.empty()) u.name.pop_back();
        } else if (k.key == KeyCode::Enter || k.key == KeyCode::NumpadEnter ||
                   k.key == KeyCode::Tab) {
            ui->typing = false;
        }
    }
    for (const TextInput& t : text_list) {
        if (!ui.get().typing) break;
        // Every byte of a character beyond ASCII is above 0x7F, so such characters fall out
        // whole; so do control characters.
        for (char c : t.text)
            if (allowed(static_cast<unsigned char>(c)) && ui.get().name.size() < kNameMax)
                ui->name.push_back(c);
    }
}

}  // namespace vorl::clan
