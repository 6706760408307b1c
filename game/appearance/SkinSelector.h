#pragma once
// The outfit of a humanoid body: ordered categories, each a set of alternative pieces (child
// objects, one shown) and each piece a set of alternative colours applied to one material slot
// of its renderer. Only what the seats and the crash ragdolls use is here: reading and applying
// a whole outfit, copying one body's outfit onto another, and dressing a dummy as a player.
//
// A dummy body (`isDummyCharacter`, set by the code that shows a copy, never undone) loads and
// stores nothing and sends nothing; its outfit is what its creator applies.
//
// Lifecycle: start  shows each category's current piece.
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "game/appearance/NetworkCustomizationData.h"
#include "net/NetworkManager.h"

namespace game::appearance {

struct ClothPiece {
    std::string objectName;
    engine::Ref<engine::GameObject> cloth;
    std::vector<engine::Color> textures;
    std::int32_t indexOfMaterialToChange = 0;
    std::int32_t indexSelected = 0;

    // Clamped into the textures, then applied.
    void SelectTexture(std::int32_t index);
    void UpdateTexture();
};

struct SkinCustomization {
    std::string name;
    std::vector<ClothPiece> pieces;
    std::int32_t indexOfPiece = 0;

    // Clamped into the pieces, then shown.
    void SelectCloth(std::int32_t index);
    void UpdateClothes();
};

class SkinSelector : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "SkinSelector"; }

    std::vector<SkinCustomization> customizations;
    bool isDummyCharacter = false;

    // One entry per category, in order: {category, piece, that piece's texture}.
    Outfit GetAllCustomizationData() const;
    // Applies the entries that name a category and a piece of this body; never saves or sends.
    void SetCustomizationsFromData(const Outfit* data);
    // This body takes the source's current selection of every category.
    void CopyCustomizationsFromPlayer(const SkinSelector* source);
    // Dummies only: the registry's outfit of the player, else the player's live body.
    void InitializeDummyWithPlayerCustomizations(net::ClientId playerClientId);
    void ForceUpdateAllCustomizations();

    void start() override;
};

void registerSkinSelectorTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
