// Content module: characters, weapons, props, their clips and textures (model.pex).
#include "mkdata.hpp"
#include "mkdata/models.hpp"

namespace {

void add_model_content(mkdata::Tree& tree) {
    mkdata::Files files;
    mkdata::add_models(files);
    mkdata::add_textures(files);
    for (auto& [path, bytes] : files) tree.add(path, std::move(bytes));
    for (auto& [path, bytes] : mkdata::map_cards())
        tree.add(path, std::move(bytes), mkdata::kLoose);
}

mkdata::Register r("models", add_model_content);

}  // namespace
