/*
 * Turns stored outfit indices into what a body shows. A selection flows down from SkinSelector to
 * a category, which activates one piece object, and on to that piece, which colours one material
 * slot. The indices are the lasting state and the visuals are rebuilt from them, so code that
 * writes an index directly must call an update afterwards. Outfits arrive as a list of entries or
 * straight from another body, and a dummy tries the first before the second.
 */
#include "game/appearance/SkinSelector.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "game/appearance/PlayerCustomizationManager.h"

namespace game::appearance {

namespace {
// With n = 3, index 7 becomes 2 and -4 becomes 0. An empty list gives -1 or 0, and neither passes
// validIndex, so callers still have to test the result before indexing.
std::int32_t clampIndex(std::int32_t index, std::size_t n) {
    const auto last = static_cast<std::int32_t>(n) - 1;
    if (index > last) return last;
    return index < 0 ? 0 : index;
}
bool validIndex(std::int32_t index, std::size_t n) { return index >= 0 && static_cast<std::size_t>(index) < n; }
}  // namespace

void ClothPiece::SelectTexture(std::int32_t index) {
    indexSelected = clampIndex(index, textures.size());
    UpdateTexture();
}

// Does nothing without an object, a valid colour or a renderer, so an empty colour list leaves the
// material as it is. The slot is tested for a negative value because the cast to size_t would turn
// -1 into a huge index.
void ClothPiece::UpdateTexture() {
    engine::GameObject* go = cloth.get();
    if (!go || !validIndex(indexSelected, textures.size())) return;
    engine::Renderer* r = go->getComponent<engine::SkinnedMeshRenderer>();
    if (!r) r = go->getComponent<engine::MeshRenderer>();
    if (!r || indexOfMaterialToChange < 0) return;
    // The renderer's own copy, so another body sharing the material keeps its colour.
    if (engine::Material* m = r->material(static_cast<std::size_t>(indexOfMaterialToChange)))
        m->setColor(textures[static_cast<std::size_t>(indexSelected)]);
}

void SkinCustomization::SelectCloth(std::int32_t index) {
    indexOfPiece = clampIndex(index, pieces.size());
    UpdateClothes();
}

// Shows the piece whose position equals indexOfPiece and hides the rest. An index that matches no
// piece hides them all. The colour is applied again so that the shown piece matches its stored
// indexSelected.
void SkinCustomization::UpdateClothes() {
    for (std::size_t j = 0; j < pieces.size(); ++j)
        if (engine::GameObject* go = pieces[j].cloth.get()) go->setActive(static_cast<std::int32_t>(j) == indexOfPiece);
    if (validIndex(indexOfPiece, pieces.size())) pieces[static_cast<std::size_t>(indexOfPiece)].UpdateTexture();
}

Outfit SkinSelector::GetAllCustomizationData() const {
    Outfit out;
    // The category is identified by its position alone, so an outfit fits another body only if
    // both list categories and pieces in the same order.
    for (std::size_t i = 0; i < customizations.size(); ++i) {
        const SkinCustomization& c = customizations[i];
        const std::int32_t texture =
            validIndex(c.indexOfPiece, c.pieces.size()) ? c.pieces[static_cast<std::size_t>(c.indexOfPiece)].indexSelected : 0;
        out.push_back({static_cast<std::int32_t>(i), c.indexOfPiece, texture});
    }
    return out;
}

// Categories without an entry keep their selection, and if a category appears twice the later
// entry wins.
void SkinSelector::SetCustomizationsFromData(const Outfit* data) {
    if (!data) return;
    for (const NetworkCustomizationData& d : *data) {
        if (!validIndex(d.customizationIndex, customizations.size())) continue;
        SkinCustomization& c = customizations[static_cast<std::size_t>(d.customizationIndex)];
        // An unknown piece drops the whole entry, whereas an out-of-range texture is clamped by
        // SelectTexture and still applied.
        if (!validIndex(d.clothIndex, c.pieces.size())) continue;
        c.SelectCloth(d.clothIndex);
        c.pieces[static_cast<std::size_t>(d.clothIndex)].SelectTexture(d.textureIndex);
    }
}

// Copies the colour of hidden pieces too, not just the shown one. Indices are clamped to this
// body's own lists, and categories beyond the shorter list stay unchanged.
void SkinSelector::CopyCustomizationsFromPlayer(const SkinSelector* source) {
    if (!source) return;
    const std::size_t n = std::min(customizations.size(), source->customizations.size());
    for (std::size_t i = 0; i < n; ++i) {
        const SkinCustomization& from = source->customizations[i];
        SkinCustomization& to = customizations[i];
        to.indexOfPiece = clampIndex(from.indexOfPiece, to.pieces.size());
        const std::size_t pieces = std::min(to.pieces.size(), from.pieces.size());
        for (std::size_t j = 0; j < pieces; ++j)
            to.pieces[j].indexSelected = clampIndex(from.pieces[j].indexSelected, to.pieces[j].textures.size());
    }
    // The loop above writes indices only; this call makes them visible.
    ForceUpdateAllCustomizations();
    world().log().info("SkinSelector: Copied customizations from " + source->gameObject().name() + " to " +
                       gameObject().name());
}

void SkinSelector::InitializeDummyWithPlayerCustomizations(net::ClientId playerClientId) {
    if (!isDummyCharacter) return;
    auto& log = world().log();
    const std::string id = std::to_string(playerClientId);
    log.info("SkinSelector: Attempting to initialize dummy with customizations for player " + id);
    PlayerCustomizationManager::DebugStoredCustomizations(world());
    if (const Outfit* stored = PlayerCustomizationManager::GetPlayerCustomizations(world(), playerClientId)) {
        log.info("SkinSelector: Found " + std::to_string(stored->size()) + " customizations for player " + id);
        SetCustomizationsFromData(stored);
        // Also refreshes categories that the stored outfit did not name.
        ForceUpdateAllCustomizations();
        log.info("SkinSelector: Applied stored customizations from player " + id + " to dummy character");
        return;
    }
    log.warning("SkinSelector: No stored customization data found for player " + id);
    std::string ids;
    for (const auto& [known, outfit] : PlayerCustomizationManager::PlayerCustomizations(world()))
        ids += (ids.empty() ? "" : ", ") + std::to_string(known);
    log.info("Available players in PlayerCustomizationManager: " + ids);
    for (SkinSelector* s : world().findObjectsOfType<SkinSelector>()) {
        // Other dummies are skipped because their outfit is itself a copy, and unspawned bodies
        // are skipped before the owner is compared.
        if (s == this || s->isDummyCharacter || !s->isSpawned() || s->ownerClientId() != playerClientId) continue;
        log.info("SkinSelector: Found active player SkinSelector, copying customizations");
        CopyCustomizationsFromPlayer(s);
        return;
    }
    log.error("SkinSelector: Could not find customizations for player " + id);
}

void SkinSelector::ForceUpdateAllCustomizations() {
    for (SkinCustomization& c : customizations) c.UpdateClothes();
}

// Each piece with an object takes that object's name, replacing the configured objectName; a piece
// without one keeps its own.
void SkinSelector::start() {
    for (SkinCustomization& c : customizations)
        for (ClothPiece& p : c.pieces)
            if (engine::GameObject* go = p.cloth.get()) p.objectName = go->name();
    ForceUpdateAllCustomizations();
}

// The two records describe the structs nested inside the customizations field of SkinSelector.
void registerSkinSelectorTypes(engine::TypeRegistry& reg) {
    reg.record<ClothPiece>("ClothPiece")
        .field("objectName", &ClothPiece::objectName)
        .field("cloth", &ClothPiece::cloth)
        .field("textures", &ClothPiece::textures)
        .field("indexOfMaterialToChange", &ClothPiece::indexOfMaterialToChange)
        .field("indexSelected", &ClothPiece::indexSelected);
    reg.record<SkinCustomization>("SkinCustomization")
        .field("name", &SkinCustomization::name)
        .field("pieces", &SkinCustomization::pieces)
        .field("indexOfPiece", &SkinCustomization::indexOfPiece);
    reg.add<SkinSelector>("SkinSelector")
        .base<net::NetworkBehaviour>()
        .field("customizations", &SkinSelector::customizations)
        .field("isDummyCharacter", &SkinSelector::isDummyCharacter)
        .method("ForceUpdateAllCustomizations", &SkinSelector::ForceUpdateAllCustomizations);
}

}  // namespace game::appearance
