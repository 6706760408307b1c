/*
 * Turns handles, materials and scene lists into OpenGL calls, with all GL names and slot tables
 * held in one Impl. create() builds the programs, white texture, shadow target and streaming
 * buffer that the draw calls rely on. beginFrame() stores the target size that drawScene(),
 * drawScreenQuads() and readPixels() then use. drawScene() fills the shadow map from the light,
 * then draws opaque items, blended items and billboards in that order, since each stage depends on
 * the depth or colour left by the one before. GL state is global, so the methods set what they
 * need on entry and put back the switches that would disturb a later pass.
 */
#include "platform/Renderer.h"

#include <algorithm>
#include <cstddef>

// Must come before the header: without it glcorearb.h declares only function pointer types, and
// the direct gl* calls below would not compile.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <glm/gtc/type_ptr.hpp>

#include "platform/RenderMath.h"

namespace platform {

namespace {

// One program serves lit and unlit materials, billboards and screen quads (uLit = 0).
constexpr const char* kMainVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vLightPos;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor;
    vLightPos = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// uLightDir points the way the light travels, hence the minus sign in the dot product. Points
// outside the shadow map count as lit, so shadows simply end at its border. The bias grows as
// light grazes the surface: ndotl 1 gives the floor 0.0006, 0.5 gives 0.00125 and 0 gives 0.0025.
// Visibility averages a 3 x 3 block of depth comparisons, so 6 lit samples of 9 give about 0.67.
// Back faces flip their normal, which lets double-sided materials be lit from either side.
constexpr const char* kMainFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vLightPos;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uLit;
uniform int uShadows;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;

float lightVisibility(float ndotl) {
    if (uShadows == 0) return 1.0;
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.z >= 1.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0)))) return 1.0;
    float bias = max(0.0025 * (1.0 - ndotl), 0.0006);
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * texel, p.z - bias));
    return sum / 9.0;
}

void main() {
    vec4 base = uColor * vColor * texture(uTexture, vUv);
    if (uLit == 0) {
        fragColor = vec4(base.rgb + uEmission, base.a);
        return;
    }
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    float ndotl = max(dot(n, -uLightDir), 0.0);
    vec3 lit = base.rgb * (uAmbient + uLightColor * ndotl * lightVisibility(ndotl));
    fragColor = vec4(lit + uEmission, base.a);
}
)";

// Positions go through the same model and light matrices as vLightPos in the main program; if the
// two differed, shadows would shift away from their casters.
constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Writes no colour, as the shadow framebuffer has only a depth attachment; the rasteriser stores
// the depth itself.
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Returns 0 on failure, a name GL does not give to a real shader, and puts the driver's log in
// `error`. The failed shader is deleted here, so the caller owns a shader only when the result is
// nonzero.
GLuint compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns a program the caller owns, or 0 with `error` filled by whichever stage failed.
GLuint link(const char* vs, const char* fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it along with the program, so nobody has
    // to keep the two shader names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("program: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A slot in Impl::meshes, reused after destruction. A handle matches only while the slot is alive
// and the generations agree.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    // Starts at 1 because generation 0 in a handle means none.
    uint32_t generation = 1;
    bool alive = false;
    bool dynamic = false;
};

// The indices a draw takes: the whole mesh for count 0, else the range clipped to the mesh.
GLsizei indexRange(const GpuMesh& m, uint32_t start, uint32_t count) {
    const auto total = static_cast<uint32_t>(m.indexCount);
    if (count == 0) return start == 0 ? m.indexCount : 0;
    // Keeps the unsigned subtraction below from wrapping; comparing count with total - start also
    // avoids overflow in start + count.
    if (start >= total) return 0;
    return static_cast<GLsizei>(std::min(count, total - start));
}

// The same slot scheme as GpuMesh, for textures.
struct GpuTexture {
    GLuint id = 0;
    uint32_t generation = 1;
    bool alive = false;
};

// Records the attribute layout in the bound vertex array, reading from the buffer bound to
// GL_ARRAY_BUFFER at that moment, so both must be bound first. Locations 0 to 3 must match the
// layout qualifiers in the vertex shaders.
void setVertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
}

glm::vec3 rgb(engine::Color c) {
    return {c.r, c.g, c.b};
}

}  // namespace

// Owns every GL object of the renderer. Slots in `meshes` and `textures` are never erased, so a
// handle's index keeps naming the same slot; the free lists hold the indices ready for reuse.
struct Renderer::Impl {
    RendererDesc desc;
    GLuint mainProgram = 0, depthProgram = 0;
    GLuint whiteTexture = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint streamVao = 0, streamVbo = 0;  // billboards and screen quads
    std::vector<GpuMesh> meshes;
    std::vector<GpuTexture> textures;
    std::vector<uint32_t> freeMeshes, freeTextures;
    int width = 0, height = 0;
    RenderStats stats;

    // create() fills this by position, so the order here must match the order of its lookups.
    struct Uniforms {
        GLint model, normalMatrix, viewProj, lightViewProj, texture, shadowMap, color, emission, lit, shadows,
            lightDir, lightColor, ambient;
    } u{};
    GLint depthModel = -1, depthLightViewProj = -1;

    // Null for an empty, out-of-range or stale handle. The pointer goes into `meshes`, so it must
    // not be kept across createMesh(), which may grow the vector.
    const GpuMesh* mesh(MeshHandle h) const {
        if (!h.valid() || h.index >= meshes.size()) return nullptr;
        const GpuMesh& m = meshes[h.index];
        return m.alive && m.generation == h.generation ? &m : nullptr;
    }
    // Falls back to the white texture, which multiplies as 1, so a missing or destroyed texture
    // leaves the plain colour instead of failing the draw.
    GLuint texture(TextureHandle h) const {
        if (!h.valid() || h.index >= textures.size()) return whiteTexture;
        const GpuTexture& t = textures[h.index];
        return t.alive && t.generation == h.generation ? t.id : whiteTexture;
    }

    // Replaces both buffers whole, so the new data may differ in size from the old. Empty data
    // leaves indexCount 0, and later draws take no triangles.
    void upload(GpuMesh& m, const MeshData& data) {
        // The index buffer binding is part of the vertex array's state, so the mesh's own array
        // has to be bound before the index buffer is.
        glBindVertexArray(m.vao);
        GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                     data.vertices.data(), usage);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), usage);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        glBindVertexArray(0);
    }

    // Needs the main program in use, since the uniforms go to the current program. Leaves texture
    // unit 0 active, which drawStream() counts on. Blending is not set here: the caller switches
    // it for a whole group of draws.
    void setMaterial(const Material& mat, bool shadows) {
        glUniform4f(u.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
        glUniform3fv(u.emission, 1, glm::value_ptr(rgb(mat.emission)));
        glUniform1i(u.lit, mat.shading == Shading::Lit ? 1 : 0);
        glUniform1i(u.shadows, shadows ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture(mat.texture));
        if (mat.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
    }

    void drawMesh(const GpuMesh& m, const glm::mat4& world, uint32_t start = 0, uint32_t count = 0) {
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(world));
        // The inverse transpose keeps normals perpendicular under uneven scale: a scale of (2, 1,
        // 1) multiplies normals by (0.5, 1, 1). The shader normalises the result.
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(world)));
        glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(nm));
        glBindVertexArray(m.vao);
        const GLsizei n = indexRange(m, start, count);
        // With an index buffer bound, the last argument is a byte offset into it: start 30 means
        // byte 120.
        glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, reinterpret_cast<const void*>(sizeof(uint32_t) * start));
        stats.drawCalls++;
        stats.triangles += n / 3;
    }

    // Streams quads (four corners each, clockwise) and draws them in runs of one texture.
    struct StreamQuad {
        // Top-left, top-right, bottom-right, bottom-left; the uv table in drawStream() follows the
        // same order.
        std::array<glm::vec3, 4> corners;
        glm::vec2 uvMin, uvMax;
        glm::vec4 color;
        TextureHandle texture;
    };
    // The caller sets the main program, uViewProj, blending and depth state beforehand. Quads are
    // drawn in the order given, so any back-to-front sorting must be done already.
    void drawStream(const std::vector<StreamQuad>& quads) {
        if (quads.empty()) return;
        std::vector<Vertex> verts;
        verts.reserve(quads.size() * 6);
        for (const auto& q : quads) {
            // uvMin belongs to the bottom-left corner and uvMax to the top-right.
            glm::vec2 uv[4] = {{q.uvMin.x, q.uvMax.y}, q.uvMax, {q.uvMax.x, q.uvMin.y}, q.uvMin};
            // Two triangles sharing the diagonal from corner 0 to corner 2, both with the winding
            // of the quad.
            for (int i : {0, 1, 2, 0, 2, 3})
                verts.push_back({.position = q.corners[static_cast<size_t>(i)],
                                 .normal = {0, 0, -1},
                                 .uv = uv[i],
                                 .color = q.color});
        }
        glBindVertexArray(streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
        // Respecifying the whole buffer lets the driver hand out new storage while earlier draws
        // may still be reading the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(),
                     GL_STREAM_DRAW);
        // Corners are already in world space or window pixels, so the model matrix must be reset
        // from whatever the last mesh left.
        glm::mat4 identity(1.0f);
        glm::mat3 nm(1.0f);
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(identity));
        glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(nm));
        Material unlit{.shading = Shading::Unlit, .blend = Blend::Alpha, .doubleSided = true};
        setMaterial(unlit, false);
        size_t start = 0;
        // Runs one step past the end to flush the last run. Textures A A B A give three draws, of
        // vertices 0-11, 12-17 and 18-23. Only neighbours are merged, because regrouping would
        // change the blending order.
        for (size_t i = 1; i <= quads.size(); ++i) {
            if (i < quads.size() && quads[i].texture == quads[start].texture) continue;
            glBindTexture(GL_TEXTURE_2D, texture(quads[start].texture));
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start * 6), static_cast<GLsizei>((i - start) * 6));
            stats.drawCalls++;
            stats.triangles += static_cast<int>((i - start) * 2);
            start = i;
        }
        glBindVertexArray(0);
    }

    // Renders depth from the light into the shadow map. Leaves its own viewport, program and
    // disabled culling behind; drawScene() sets these again for the main pass.
    void shadowPass(const SceneView& view, const glm::mat4& lightViewProj) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, desc.shadowMapSize, desc.shadowMapSize);
        // glClear obeys the scissor box, so a box left on would keep old depth in part of the map.
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(depthProgram);
        glUniformMatrix4fv(depthLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        glDisable(GL_CULL_FACE);  // thin shapes (planes, skidmarks) still cast
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes stored depth away from the light, more on steep slopes, so that surfaces do not
        // shadow themselves; works together with the bias in the fragment shader.
        glPolygonOffset(1.5f, 2.0f);
        for (const DrawItem& item : view.items) {
            const GpuMesh* m = mesh(item.mesh);
            // Alpha-blended items cast no shadow even when castShadows is set.
            if (!m || !item.material.castShadows || item.material.blend != Blend::Opaque) continue;
            glUniformMatrix4fv(depthModel, 1, GL_FALSE, glm::value_ptr(item.world));
            glBindVertexArray(m->vao);
            glDrawElements(GL_TRIANGLES, indexRange(*m, item.indexStart, item.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(sizeof(uint32_t) * item.indexStart));
            stats.drawCalls++;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Returns null with `error` filled if a program fails to build or the shadow framebuffer is
// incomplete. Needs a current GL context.
std::unique_ptr<Renderer> Renderer::create(const RendererDesc& desc, std::string& error) {
    auto impl = std::make_unique<Impl>();
    Impl& r = *impl;
    r.desc = desc;
    // Limits the size used everywhere later: 100 becomes 256 and 10000 becomes 8192.
    r.desc.shadowMapSize = std::clamp(desc.shadowMapSize, 256, 8192);
    r.mainProgram = link(kMainVertex, kMainFragment, error);
    if (!r.mainProgram) return nullptr;
    r.depthProgram = link(kDepthVertex, kDepthFragment, error);
    if (!r.depthProgram) return nullptr;

    auto loc = [&](const char* name) { return glGetUniformLocation(r.mainProgram, name); };
    r.u = {loc("uModel"),     loc("uNormalMatrix"), loc("uViewProj"), loc("uLightViewProj"), loc("uTexture"),
           loc("uShadowMap"), loc("uColor"),        loc("uEmission"), loc("uLit"),           loc("uShadows"),
           loc("uLightDir"),  loc("uLightColor"),   loc("uAmbient")};
    r.depthModel = glGetUniformLocation(r.depthProgram, "uModel");
    r.depthLightViewProj = glGetUniformLocation(r.depthProgram, "uLightViewProj");
    // Sampler uniforms are set on the program in use and stay with it, so doing this once is
    // enough: unit 0 holds the material texture, unit 1 the shadow map.
    glUseProgram(r.mainProgram);
    glUniform1i(r.u.texture, 0);
    glUniform1i(r.u.shadowMap, 1);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &r.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, r.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; without this the single-level texture would be
    // incomplete and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &r.shadowTexture);
    glBindTexture(GL_TEXTURE_2D, r.shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, r.desc.shadowMapSize, r.desc.shadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Required by sampler2DShadow: a lookup returns the result of comparing the given depth with
    // the stored one, 1 when it is less than or equal, meaning lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &r.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadowTexture, 0);
    // With no colour attachment, colour drawing and reading are turned off for this framebuffer.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "shadow framebuffer incomplete";
        return nullptr;
    }

    glGenVertexArrays(1, &r.streamVao);
    glGenBuffers(1, &r.streamVbo);
    glBindVertexArray(r.streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, r.streamVbo);
    setVertexLayout();
    glBindVertexArray(0);
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// Slots that are not alive are skipped, as destroyMesh() and destroyTexture() already released
// their GL objects.
Renderer::~Renderer() {
    Impl& r = *impl_;
    for (auto& m : r.meshes) {
        if (!m.alive) continue;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& t : r.textures)
        if (t.alive) glDeleteTextures(1, &t.id);
    glDeleteVertexArrays(1, &r.streamVao);
    glDeleteBuffers(1, &r.streamVbo);
    glDeleteFramebuffers(1, &r.shadowFbo);
    glDeleteTextures(1, &r.shadowTexture);
    glDeleteTextures(1, &r.whiteTexture);
    glDeleteProgram(r.mainProgram);
    glDeleteProgram(r.depthProgram);
}

// Takes the most recently freed slot if there is one, else appends. The new handle carries the
// slot's current generation, so older handles to the same index stay invalid.
MeshHandle Renderer::createMesh(const MeshData& data, bool dynamic) {
    Impl& r = *impl_;
    uint32_t index;
    if (!r.freeMeshes.empty()) {
        index = r.freeMeshes.back();
        r.freeMeshes.pop_back();
    } else {
        index = static_cast<uint32_t>(r.meshes.size());
        r.meshes.emplace_back();
    }
    GpuMesh& m = r.meshes[index];
    m.alive = true;
    m.dynamic = dynamic;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Done with the vertex array and the vertex buffer both bound. The layout refers to the buffer
    // name, so upload() can refill the buffer without repeating this.
    setVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBindVertexArray(0);
    r.upload(m, data);
    return {index, m.generation};
}

// The slot and generation do not change, so handles already given out show the new geometry.
bool Renderer::updateMesh(MeshHandle h, const MeshData& data) {
    if (!impl_->mesh(h)) return false;
    impl_->upload(impl_->meshes[h.index], data);
    return true;
}

// A stale or empty handle is ignored, so destroying twice does no harm.
void Renderer::destroyMesh(MeshHandle h) {
    if (!impl_->mesh(h)) return;
    GpuMesh& m = impl_->meshes[h.index];
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    // Raising the generation invalidates old handles: after {3, 1} is destroyed, the next mesh in
    // slot 3 is {3, 2}, and mesh() rejects {3, 1}.
    m = GpuMesh{.generation = m.generation + 1};
    impl_->freeMeshes.push_back(h.index);
}

bool Renderer::alive(MeshHandle h) const {
    return impl_->mesh(h) != nullptr;
}

// Returns an empty handle, which draws as white, unless both sides are positive and the data holds
// exactly width x height x 4 bytes; a 2 x 2 image needs 16.
TextureHandle Renderer::createTexture(const Image& image, bool repeat, bool smooth) {
    Impl& r = *impl_;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return {};
    uint32_t index;
    if (!r.freeTextures.empty()) {
        index = r.freeTextures.back();
        r.freeTextures.pop_back();
    } else {
        index = static_cast<uint32_t>(r.textures.size());
        r.textures.emplace_back();
    }
    GpuTexture& t = r.textures[index];
    t.alive = true;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Images are stored top row first; uv (0, 0) is the bottom-left corner.
    std::vector<uint8_t> flipped(image.rgba.size());
    // Row y goes to height - 1 - y: in an image 4 rows high, row 0 lands in row 3, because GL
    // takes the first row as the bottom.
    const size_t row = static_cast<size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&image.rgba[static_cast<size_t>(y) * row], row,
                    &flipped[static_cast<size_t>(image.height - 1 - y) * row]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Only the smooth filter reads the mipmaps; the other picks the nearest texel of the full-size
    // level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    return {index, t.generation};
}

// Like destroyMesh(): stale handles are ignored, and the raised generation makes existing copies
// of the handle resolve to the white texture.
void Renderer::destroyTexture(TextureHandle h) {
    Impl& r = *impl_;
    if (!h.valid() || h.index >= r.textures.size()) return;
    GpuTexture& t = r.textures[h.index];
    if (!t.alive || t.generation != h.generation) return;
    glDeleteTextures(1, &t.id);
    t = GpuTexture{.generation = t.generation + 1};
    r.freeTextures.push_back(h.index);
}

bool Renderer::alive(TextureHandle h) const {
    return h.valid() && h.index < impl_->textures.size() && impl_->textures[h.index].alive &&
           impl_->textures[h.index].generation == h.generation;
}

// Must run before the other per-frame calls, which take the target size from here. Sizes below 1
// become 1, so a zero-sized window still gives a valid viewport.
void Renderer::beginFrame(int width, int height) {
    Impl& r = *impl_;
    r.width = std::max(1, width);
    r.height = std::max(1, height);
    r.stats.drawCalls = r.stats.triangles = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, r.width, r.height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // glClear skips the depth buffer while depth writes are off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws one camera's view and may be called several times per frame; the scissor box confines each
// camera's clear and drawing to its own viewport.
void Renderer::drawScene(const SceneView& view) {
    Impl& r = *impl_;
    const CameraView& cam = view.camera;
    // The columns of the inverted view matrix are the camera's right, up and forward axes in world
    // space.
    const glm::mat4 camWorld = glm::inverse(cam.view);
    const glm::vec3 camRight = glm::normalize(glm::vec3(camWorld[0]));
    const glm::vec3 camUp = glm::normalize(glm::vec3(camWorld[1]));
    const glm::vec3 camForward = glm::normalize(glm::vec3(camWorld[2]));

    const bool shadows = view.light.shadows && view.light.shadowDistance > 0.0f;
    // Shifts the shadow box ahead so that less of it is spent behind the camera: a distance of 60
    // puts its centre 24 metres in front.
    glm::vec3 focus = cam.position + camForward * (view.light.shadowDistance * 0.4f);
    glm::mat4 lightViewProj = shadowViewProjection(view.light.direction, focus, view.light.shadowDistance);
    // Comes before the viewport and program setup below, which this pass overwrites.
    if (shadows) r.shadowPass(view, lightViewProj);

    PixelRect vp = pixelViewport(cam.viewport, r.width, r.height);
    if (vp.width <= 0 || vp.height <= 0) return;
    glViewport(vp.x, vp.y, vp.width, vp.height);
    // The viewport alone does not limit glClear; the scissor box does.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.width, vp.height);
    GLbitfield clear = 0;
    if (cam.clearColor) {
        glClearColor(cam.background.r, cam.background.g, cam.background.b, 1.0f);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (cam.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
    glDepthMask(GL_TRUE);
    if (clear) glClear(clear);

    glUseProgram(r.mainProgram);
    const glm::mat4 viewProj = cam.projection * cam.view;
    glUniformMatrix4fv(r.u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(r.u.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    // The shader expects a unit vector; a zero direction cannot be normalised, so it becomes
    // straight down.
    glm::vec3 dir =
        glm::length(view.light.direction) > 0.0f ? glm::normalize(view.light.direction) : glm::vec3(0, -1, 0);
    glUniform3fv(r.u.lightDir, 1, glm::value_ptr(dir));
    glUniform3fv(r.u.lightColor, 1, glm::value_ptr(rgb(view.light.color) * view.light.intensity));
    glUniform3fv(r.u.ambient, 1, glm::value_ptr(rgb(view.light.ambient)));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, r.shadowTexture);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // GL takes counter-clockwise faces as front by default; here clockwise ones are, and both
    // culling and gl_FrontFacing follow this.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    // Pointers into view.items, valid because the view is not changed during the call. Items with
    // stale meshes are dropped before they get here, so the later lookup cannot return null.
    std::vector<const DrawItem*> blended;
    for (const DrawItem& item : view.items) {
        const GpuMesh* m = r.mesh(item.mesh);
        if (!m) continue;
        if (item.material.blend == Blend::Alpha) {
            blended.push_back(&item);
            continue;
        }
        r.setMaterial(item.material, shadows);
        r.drawMesh(*m, item.world, item.indexStart, item.indexCount);
    }

    // Blended items and billboards back to front, without writing depth.
    auto distance = [&](const glm::vec3& p) { return glm::dot(p - cam.position, camForward); };
    // Sorts by the origin of the world matrix, not by the mesh's extent. Being stable, it keeps
    // list order for equal depths, so overlapping decals do not swap between frames.
    std::stable_sort(blended.begin(), blended.end(), [&](const DrawItem* a, const DrawItem* b) {
        return distance(glm::vec3(a->world[3])) > distance(glm::vec3(b->world[3]));
    });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);  // decals lying on a surface (skidmarks) win the depth test
    for (const DrawItem* item : blended) {
        r.setMaterial(item->material, shadows);
        r.drawMesh(*r.mesh(item->mesh), item->world, item->indexStart, item->indexCount);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);

    std::vector<const Billboard*> boards;
    for (const auto& b : view.billboards) boards.push_back(&b);
    // Billboards are sorted among themselves and drawn after all blended items.
    std::stable_sort(boards.begin(), boards.end(), [&](const Billboard* a, const Billboard* b) {
        return distance(a->position) > distance(b->position);
    });
    std::vector<Impl::StreamQuad> quads;
    quads.reserve(boards.size());
    for (const Billboard* b : boards)
        quads.push_back(
            {billboardCorners(*b, camRight, camUp), {0, 0}, {1, 1}, b->color.toVec4(), b->texture});
    r.drawStream(quads);

    // Depth writes must be on again for the next clear, and scissoring off for passes that cover
    // the whole target.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

// Uses the size from beginFrame(). Quads are not sorted, so later ones cover earlier ones. With
// the depth test off they neither test nor write depth.
void Renderer::drawScreenQuads(const std::vector<ScreenQuad>& quads) {
    Impl& r = *impl_;
    if (quads.empty()) return;
    glViewport(0, 0, r.width, r.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(r.mainProgram);
    glm::mat4 proj = screenProjection(r.width, r.height);
    glUniformMatrix4fv(r.u.viewProj, 1, GL_FALSE, glm::value_ptr(proj));
    std::vector<Impl::StreamQuad> stream;
    stream.reserve(quads.size());
    for (const ScreenQuad& q : quads) {
        // For min (10, 20) and max (110, 70) the corners are (10, 70), (110, 70), (110, 20), (10,
        // 20), the order StreamQuad expects.
        std::array<glm::vec3, 4> c = {glm::vec3(q.min.x, q.max.y, 0), glm::vec3(q.max.x, q.max.y, 0),
                                      glm::vec3(q.max.x, q.min.y, 0), glm::vec3(q.min.x, q.min.y, 0)};
        stream.push_back({c, q.uvMin, q.uvMax, q.color.toVec4(), q.texture});
    }
    r.drawStream(stream);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Reads the area set by beginFrame() and flips it, since GL returns the bottom row first and Image
// stores the top row first.
Image Renderer::readPixels() const {
    const Impl& r = *impl_;
    Image img{.width = r.width, .height = r.height};
    img.rgba.resize(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 4);
    std::vector<uint8_t> raw(img.rgba.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    const size_t row = static_cast<size_t>(r.width) * 4;
    for (int y = 0; y < r.height; ++y)
        std::copy_n(&raw[static_cast<size_t>(r.height - 1 - y) * row], row,
                    &img.rgba[static_cast<size_t>(y) * row]);
    // Blending also changes the stored alpha: a quad of alpha 0.5 over 1 leaves 0.75. Forcing 255
    // keeps the image opaque.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// Draw counts run from the last beginFrame() and include shadow draws, while triangles leave those
// out. Live meshes and textures are counted on each call; the built-in white and shadow textures
// are not among them.
RenderStats Renderer::stats() const {
    RenderStats s = impl_->stats;
    s.meshes = static_cast<int>(
        std::count_if(impl_->meshes.begin(), impl_->meshes.end(), [](auto& m) { return m.alive; }));
    s.textures = static_cast<int>(
        std::count_if(impl_->textures.begin(), impl_->textures.end(), [](auto& t) { return t.alive; }));
    return s;
}

}  // namespace platform
