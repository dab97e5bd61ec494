// libFuzzer target: any bytes given to the model reader give a model or an "elu: " error.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "elu/elu.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto model = vorl::elu::parse(std::span<const std::uint8_t>(data, size));
    if (!model.ok()) {
        if (model.error().text.rfind("elu: ", 0) != 0) std::abort();
        return 0;
    }
    // What parses writes back to the same bytes.
    if (vorl::elu::write(**model) != vorl::elu::Bytes(data, data + size)) std::abort();
    for (std::size_t i = 0; i < (*model)->nodes.size(); ++i)
        (void)vorl::elu::local_rest(**model, i);
    return 0;
}
