#pragma once
// A ring of skid-mark sections drawn as one quad strip per skid: the mesh arrays (four vertices
// and six indices per section) are filled in place and never reallocated. Plain data, shared by
// the car's and the bike's skid marks.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Render.h"

namespace game {

class SkidmarkRing {
public:
    static constexpr int kMaxMarks = 2048;
    static constexpr float kContactOffset = 0.02f;
    static constexpr float kMinDistanceSquare = 0.0625f;

    struct Section {
        glm::vec3 Pos{0.0f};
        glm::vec3 Normal{0.0f};
        glm::vec4 Tangent{0.0f};
        glm::vec3 Posl{0.0f}, Posr{0.0f};
        engine::Color32 Colour{0, 0, 0, 0};
        int LastIndex = -1;
    };

    explicit SkidmarkRing(int capacity = kMaxMarks);
    SkidmarkRing(const SkidmarkRing&) = delete;
    SkidmarkRing& operator=(const SkidmarkRing&) = delete;

    float width = 0.5f;

    // The index written, lastIndex when the point is too close to it, or −1 (no mark).
    int add(glm::vec3 pos, glm::vec3 normal, float opacity, int lastIndex);
    int add(glm::vec3 pos, glm::vec3 normal, engine::Color32 colour, int lastIndex);

    int capacity() const { return static_cast<int>(sections_.size()); }
    int markIndex() const { return markIndex_; }
    const Section& section(int i) const { return sections_[static_cast<size_t>(i)]; }
    // Set by every write; cleared by whoever uploads the arrays.
    bool changed = false;

    // The arrays written: the ring's own, or a mesh's once bound to it.
    std::vector<glm::vec3>& vertices() { return *mesh_->vertices; }
    std::vector<glm::vec3>& normals() { return *mesh_->normals; }
    std::vector<glm::vec4>& tangents() { return *mesh_->tangents; }
    std::vector<engine::Color32>& colors() { return *mesh_->colors; }
    std::vector<glm::vec2>& uvs() { return *mesh_->uvs; }
    std::vector<uint32_t>& triangles() { return *mesh_->triangles; }

    // From now on the marks are written straight into the mesh's arrays (sized once here), so a
    // frame's upload copies nothing (and checks only the indices written since the last one).
    void bindTo(engine::Mesh& mesh);

private:
    struct Arrays {
        std::vector<glm::vec3>* vertices;
        std::vector<glm::vec3>* normals;
        std::vector<glm::vec4>* tangents;
        std::vector<engine::Color32>* colors;
        std::vector<glm::vec2>* uvs;
        std::vector<uint32_t>* triangles;
    };
    void buildQuad(int k);
    std::vector<Section> sections_;
    int markIndex_ = 0;
    engine::Mesh own_;
    Arrays ownArrays_{};
    Arrays* mesh_ = nullptr;
    engine::Mesh* bound_ = nullptr;  // told which indices each write touched
};

}  // namespace game
