// Reads particle descriptions: an XML property list holding one dict of key / value pairs
// (real, integer, string, true, false). Unknown keys are ignored; missing keys keep their defaults.
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "eng/Files.h"
#include "eng/Log.h"
#include "eng/Particles.h"

namespace eng {
namespace {

using Dict = std::map<std::string, std::string>;

// Reads the dict's pairs; false (with the reason) when the shape is not a property-list dict.
bool readDict(const tinyxml2::XMLElement* dict, Dict& out, std::string& why) {
    // Each pass consumes two sibling elements: the body reads the key and its value, then moves
    // key onto the value, and the loop step goes on to the next key.
    for (const tinyxml2::XMLElement* key = dict->FirstChildElement(); key != nullptr;
         key = key->NextSiblingElement()) {
        if (std::string(key->Name()) != "key") {
            why = std::string("expected <key>, found <") + key->Name() + "> at line " +
                  std::to_string(key->GetLineNum());
            return false;
        }
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (value == nullptr) {
            why = "key without a value at line " + std::to_string(key->GetLineNum());
            return false;
        }
        const std::string type = value->Name();
        const char* text = value->GetText();
        // GetText gives null for an element with no text, such as an empty string element, and
        // building a std::string from null is undefined.
        std::string v = text != nullptr ? text : "";
        if (type == "true" || type == "false") {
            // These elements carry their value in their name, so it is stored as text that
            // number() can parse.
            v.assign(1, type == "true" ? '1' : '0');  // not `v = "1"`: GCC 12 -O3 warns falsely
        } else if (type != "real" && type != "integer" && type != "string") {
            // Nested arrays, dicts, data and dates carry nothing the emitter reads.
            v.clear();
        }
        // When a key occurs twice, the later pair replaces the earlier one.
        out[key->GetText() != nullptr ? key->GetText() : ""] = v;
        key = value;
    }
    return true;
}

// Typed access to the parsed dict. The caller passes in a field that already holds its default,
// and a missing key leaves that default in place, though integer() still clamps it. Only a
// reference to the dict is kept, so the dict must outlive the reader.
class Reader {
  public:
    explicit Reader(const Dict& d) : d_(d) {}
    void number(const char* key, float& out) const {
        const auto it = d_.find(key);
        // Nested values were cleared by readDict, so they count as missing here.
        if (it == d_.end() || it->second.empty()) return;
        char* end = nullptr;
        const float v = std::strtof(it->second.c_str(), &end);
        // Text without a leading number leaves end at the start and is ignored, and so are "nan",
        // "inf" and overflowing values such as "1e999". Trailing characters are accepted: "12px"
        // reads as 12.
        if (end != it->second.c_str() && std::isfinite(v)) out = v;
    }
    // A whole number in [low, high]; converted only after the clamp, where the conversion is defined.
    void integer(const char* key, int& out, int low, int high) const {
        // Starting from the current value means a failed read falls through to the default.
        float v = static_cast<float>(out);
        number(key, v);
        // The cast drops the fraction, so "2.9" gives 2; with low 0, "-5" gives 0.
        out = static_cast<int>(std::clamp(v, static_cast<float>(low), static_cast<float>(high)));
    }
    void blend(const char* key, std::uint32_t& out) const {
        float v = static_cast<float>(out);
        number(key, v);
        // A negative number keeps the default, since converting it to unsigned would be undefined;
        // a huge one stops at 65535.
        if (v >= 0) out = static_cast<std::uint32_t>(std::min(v, 65535.0f));
    }
    void text(const char* key, std::string& out) const {
        const auto it = d_.find(key);
        // Unlike number(), a key that is present with an empty value does overwrite the field.
        if (it != d_.end()) out = it->second;
    }
    void color(const char* prefix, float (&out)[4]) const {
        static const char* const kParts[4] = {"Red", "Green", "Blue", "Alpha"};
        // The prefix and part form the key, as in "startColorRed". Each channel falls back to its
        // own default separately.
        for (int i = 0; i < 4; ++i) number((std::string(prefix) + kParts[i]).c_str(), out[i]);
    }

  private:
    const Dict& d_;
};

}  // namespace

bool loadParticleConfig(const std::string& assetName, ParticleConfig& out) {
    const auto data = files().readAll(assetName, FileKind::Particles);
    if (!data) {
        log(LogLevel::Warning, "particles: %s not found", assetName.c_str());
        return false;
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(data->data(), data->size()) != tinyxml2::XML_SUCCESS) {
        log(LogLevel::Warning, "particles: %s is not well-formed XML (line %d: %s)", assetName.c_str(),
            doc.ErrorLineNum(), doc.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    const tinyxml2::XMLElement* dict = root == nullptr ? nullptr
                                       : std::string(root->Name()) == "dict"
                                           ? root
                                           : root->FirstChildElement("dict");
    Dict d;
    std::string why = "no <dict> in the property list";
    if (dict == nullptr || !readDict(dict, d, why)) {
        log(LogLevel::Warning, "particles: %s: %s", assetName.c_str(), why.c_str());
        return false;
    }

    ParticleConfig c;
    const Reader r(d);
    r.number("duration", c.duration);
    r.integer("maxParticles", c.maxParticles, 0, kMaxParticles);
    r.number("emissionRate", c.emissionRate);
    r.number("angle", c.angle);
    r.number("angleVariance", c.angleVariance);
    r.number("speed", c.speed);
    r.number("speedVariance", c.speedVariance);
    r.number("gravityx", c.gravity.x);
    r.number("gravityy", c.gravity.y);
    r.number("sourcePositionVariancex", c.sourcePositionVariance.x);
    r.number("sourcePositionVariancey", c.sourcePositionVariance.y);
    r.number("particleLifespan", c.life);
    r.number("particleLifespanVariance", c.lifeVariance);
    r.number("startParticleSize", c.startSize);
    r.number("startParticleSizeVariance", c.startSizeVariance);
    r.number("finishParticleSize", c.endSize);
    r.number("finishParticleSizeVariance", c.endSizeVariance);
    r.number("rotationStart", c.startSpin);
    r.number("rotationStartVariance", c.startSpinVariance);
    r.number("rotationEnd", c.endSpin);
    r.number("rotationEndVariance", c.endSpinVariance);
    r.number("radialAcceleration", c.radialAccel);
    r.number("radialAccelVariance", c.radialAccelVariance);
    r.number("tangentialAcceleration", c.tangentialAccel);
    r.number("tangentialAccelVariance", c.tangentialAccelVariance);
    r.color("startColor", c.startColor);
    r.color("startColorVariance", c.startColorVariance);
    r.color("finishColor", c.endColor);
    r.color("finishColorVariance", c.endColorVariance);
    r.blend("blendFuncSource", c.blend.src);
    r.blend("blendFuncDestination", c.blend.dst);
    std::string texture;
    r.text("textureFileName", texture);
    if (!texture.empty()) c.textureFileName = Files::resolveRelative(assetName, texture);
    if (c.life < 0) c.life = 0;
    out = c;
    return true;
}

}  // namespace eng
