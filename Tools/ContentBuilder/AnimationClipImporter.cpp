// The animation clip importer: a clip written as text, in a file or in place, built through the engine's own
// clip editing, as scripts build clips:
//
//     import:
//       curves:
//         - path: Arm                     # below the animated root; empty or absent for the root itself
//           class: Transform              # the component's class name
//           attribute: m_LocalPosition.x  # a transform channel's component, or a float or bool field
//           script: "Scripts.yaml:3"      # class MonoBehaviour only: the script whose field it is
//           keys: [[0, 0], [0.5, 1, 2, 2], [1, 0]]  # time, value and optionally in and out slope
//       events:
//         - {time: 0.5, function: Step, data: "left", float: 1, int: 2}
//       compressed: true                  # rotation curves stored packed
//
// Keys without slopes get smoothed ones once every key of the curve is in. Everything the text names is checked
// before the clip is made, and each problem names its curve or event.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/FieldValue.h"
#include "Tools/ContentBuilder/SourceScalars.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
    // One curve as read from the text, held until the whole text has passed and it can go into a
    // clip. scriptID stays 0 unless ReadScript accepts a reference, and accepted ids are above 0,
    // so 0 means the curve has no script.
    struct CurveSource
    {
        std::string path;
        int32_t classID = 0;
        std::string attribute;
        /// Script fields: the script, as a reference the build resolves ("file:id", or "id" in the same file).
        std::string scriptFile;
        int32_t scriptID = 0;
        AnimationCurve curve;
    };

    // Curves of this class must name a script and curves of other classes must not. ReadScript
    // enforces that, and SetScriptReferences relies on it to know which stored curves to complete.
    constexpr int32_t kScriptComponentClassID = 114;

    // What the text asks for, in the text's order. ImportAnimationClip drops it whole when reading
    // fails, so a half-read curve or event does not reach a clip.
    struct ClipSource
    {
        std::vector<CurveSource> curves;
        std::vector<AnimationEvent> events;
        bool compressed = false;
    };

    // Turns the YAML tree into a ClipSource. Its methods return true to go on and false once a
    // problem has been reported, so callers pass the false up and add no message of their own.
    class ClipReader
    {
    public:
        explicit ClipReader(ImportRequest& request) : m_Request(request) {}

        // Returns false in either case, so a check can end in `return Fail(...)`. Only the first
        // message reaches the request; m_Failed holds back later ones.
        bool Fail(const std::string& message)
        {
            if (!m_Failed)
                m_Request.Error(message);
            m_Failed = true;
            return false;
        }

        bool CheckKeys(const YAML::Node& map, const std::set<std::string>& allowed, const std::string& what)
        {
            if (!map.IsMap())
                return Fail(what + " must be a map");
            for (const auto& entry : map)
            {
                // A key that is itself a list or a map has no text to quote, so it is shown as ?
                // and refused, since no allowed name is spelled that way.
                const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : "?";
                if (allowed.count(key) == 0)
                    return Fail("'" + key + "' is not a key of " + what);
            }
            return true;
        }

        bool Number(const YAML::Node& node, float& out, const std::string& what)
        {
            double value = 0.0;
            // An absent node fails here, which makes a number required unless the caller tests
            // IsDefined first. YAML's .nan and .inf decode as doubles, hence the isfinite test.
            // The bound of 3.0e38 lies below the largest float, about 3.4e38, so the cast cannot
            // overflow.
            if (!node.IsDefined() || !node.IsScalar() || !YAML::convert<double>::decode(node, value) ||
                !std::isfinite(value) || std::fabs(value) > 3.0e38)
                return Fail(what + " must be a finite number");
            out = static_cast<float>(value);
            return true;
        }

        bool Text(const YAML::Node& node, std::string& out, const std::string& what)
        {
            // Absent and null both leave out untouched and count as success. A caller that needs
            // the text tests it for emptiness afterwards, as ReadEvent does with the function
            // name.
            if (!node.IsDefined() || node.IsNull())
                return true;
            if (!node.IsScalar())
                return Fail(what + " must be text");
            out = node.Scalar();
            return true;
        }

        bool ReadCurve(const YAML::Node& node, size_t index, CurveSource& out)
        {
            const std::string what = "curve " + std::to_string(index + 1);
            if (!CheckKeys(node, {"path", "class", "attribute", "script", "keys"}, what) ||
                !Text(node["path"], out.path, what + "'s path"))
                return false;
            std::string className;
            if (!Text(node["class"], className, what + "'s class") ||
                !Text(node["attribute"], out.attribute, what + "'s attribute"))
                return false;
            // The sign is tested first, so IsDerivedFromClassID is not asked about a negative id.
            // An absent class arrives here as an empty name and has to pass the same test.
            out.classID = Object::StringToClassID(className);
            if (out.classID < 0 || !Object::IsDerivedFromClassID(out.classID, 2))
                return Fail(what + ": '" + className + "' is no component class");
            if (out.attribute.empty())
                return Fail(what + " has no attribute");
            // Needs the classID set above: the class decides whether a script is required or
            // forbidden.
            if (!ReadScript(node["script"], what, out))
                return false;
            const YAML::Node keys = node["keys"];
            if (!keys.IsDefined() || !keys.IsSequence() || keys.size() == 0)
                return Fail(what + " needs a list of keys");

            // smoothed[k] tells whether key k of the curve came without slopes. It follows the
            // order of the keys in the curve, which need not be their order in the text.
            std::vector<bool> smoothed;
            for (size_t k = 0; k < keys.size(); ++k)
            {
                const std::string keyWhat = what + ", key " + std::to_string(k + 1);
                const YAML::Node key = keys[k];
                // Slopes come as a pair or not at all, so a key of three values is refused.
                if (!key.IsSequence() || (key.size() != 2 && key.size() != 4))
                    return Fail(keyWhat + " must be [time, value] or [time, value, in slope, out slope]");
                Keyframe made;
                if (!Number(key[0], made.time, keyWhat + "'s time") || !Number(key[1], made.value, keyWhat))
                    return false;
                if (key.size() == 4 && (!Number(key[2], made.inSlope, keyWhat + "'s in slope") ||
                                        !Number(key[3], made.outSlope, keyWhat + "'s out slope")))
                    return false;
                const int at = out.curve.AddKey(made);
                if (at < 0)
                    return Fail(keyWhat + ": another key has the same time");
                // AddKey answered with the place the key took in the curve, and the flag goes in
                // at the same place. When a third key lands at 1, the flag that was at 1 moves to
                // 2 along with its key.
                smoothed.insert(smoothed.begin() + at, key.size() == 2);
            }
            // A smoothed slope depends on the neighbouring keys, so working it out in the loop
            // above would miss keys still to come. Keys written with four values are passed over
            // and keep their slopes.
            for (size_t k = 0; k < smoothed.size(); ++k)
                if (smoothed[k])
                    RecalculateSplineSlope(out.curve, static_cast<int>(k), 0.0f);
            return true;
        }

        /// A script field's curve names its script; no other curve may.
        bool ReadScript(const YAML::Node& node, const std::string& what, CurveSource& out)
        {
            std::string text;
            if (!Text(node, text, what + "'s script"))
                return false;
            // Fail returns false, so for other classes an empty script passes and a given one is
            // reported.
            if (out.classID != kScriptComponentClassID)
                return text.empty() || Fail(what + ": only a MonoBehaviour curve names a script");
            if (text.empty())
                return Fail(what + " names no script: give the script whose field it animates");
            // Split at the last colon, so the file part may hold colons itself. "Scripts.yaml:3"
            // gives the file Scripts.yaml and id 3, a plain "3" gives an empty file and id 3, and
            // ":3" has its colon at 0 and is refused. The upper bound keeps the cast to 32 bits
            // exact.
            const size_t colon = text.rfind(':');
            int64_t id = 0;
            if (!SourceScalars::ParseWholeNumber(colon == std::string::npos ? text : text.substr(colon + 1), id) ||
                id <= 0 || id > INT32_MAX || colon == 0)
                return Fail(what + "'s script must be a reference (\"file:id\" or an id), not '" + text + "'");
            out.scriptFile = colon == std::string::npos ? std::string() : text.substr(0, colon);
            out.scriptID = static_cast<int32_t>(id);
            return true;
        }

        // time and function are required; data, float and int may be left out, and out then keeps
        // the values it came with.
        bool ReadEvent(const YAML::Node& node, size_t index, AnimationEvent& out)
        {
            const std::string what = "event " + std::to_string(index + 1);
            if (!CheckKeys(node, {"time", "function", "data", "float", "int"}, what))
                return false;
            if (!Number(node["time"], out.time, what + "'s time") ||
                !Text(node["function"], out.functionName, what + "'s function") ||
                !Text(node["data"], out.data, what + "'s data"))
                return false;
            if (out.functionName.empty())
                return Fail(what + " names no function");
            if (node["float"].IsDefined() && !Number(node["float"], out.floatParameter, what + "'s float"))
                return false;
            if (node["int"].IsDefined())
            {
                // Decoded as 64 bits so that a number just outside the range is seen and refused,
                // not cut: 2147483648 decodes and then fails against INT32_MAX.
                int64_t value = 0;
                if (!node["int"].IsDefined() || !node["int"].IsScalar() ||
                    !YAML::convert<int64_t>::decode(node["int"], value) || value < INT32_MIN || value > INT32_MAX)
                    return Fail(what + "'s int must be a 32-bit integer");
                out.intParameter = static_cast<int32_t>(value);
            }
            return true;
        }

        bool Read(const YAML::Node& root, ClipSource& out)
        {
            if (!CheckKeys(root, {"curves", "events", "compressed"}, "an animation clip"))
                return false;
            const YAML::Node curves = root["curves"];
            if (curves.IsDefined() && !curves.IsSequence())
                return Fail("curves must be a list");
            // IsDefined comes before size(), which would throw on an absent node. A clip without
            // curves is accepted.
            for (size_t i = 0; curves.IsDefined() && i < curves.size(); ++i)
            {
                out.curves.emplace_back();
                if (!ReadCurve(curves[i], i, out.curves.back()))
                    return false;
            }
            const YAML::Node events = root["events"];
            if (events.IsDefined() && !events.IsSequence())
                return Fail("events must be a list");
            for (size_t i = 0; events.IsDefined() && i < events.size(); ++i)
            {
                out.events.emplace_back();
                if (!ReadEvent(events[i], i, out.events.back()))
                    return false;
            }
            const YAML::Node compressed = root["compressed"];
            // Leaving the key out keeps false. A bare `compressed:` is null, not a scalar, and is
            // refused like a wrong word.
            if (compressed.IsDefined() &&
                (!compressed.IsScalar() || !YAML::convert<bool>::decode(compressed, out.compressed)))
                return Fail("compressed must be true or false");
            return true;
        }

    private:
        ImportRequest& m_Request;
        bool m_Failed = false;
    };
} // namespace

namespace
{
    /// The built clip holds each script field's curve with no script: the curve's script goes in as a reference
    /// for the build to resolve, found by the curve's path and attribute.
    bool SetScriptReferences(const FieldLayout& root, const ClipSource& source, FieldValue& fields)
    {
        // A layout without float curves, or one whose records lack any of the four fields looked
        // up below, has no place for a script. That counts as nothing to do, not as an error.
        const int curvesAt = root.FindField("m_FloatCurves");
        if (curvesAt < 0)
            return true;
        const FieldLayout& record = root.fields[static_cast<size_t>(curvesAt)].Element();
        const int pathAt = record.FindField("path");
        const int attributeAt = record.FindField("attribute");
        const int classAt = record.FindField("classID");
        const int scriptAt = record.FindField("script");
        if (pathAt < 0 || attributeAt < 0 || classAt < 0 || scriptAt < 0)
            return true;
        for (FieldValue& stored : fields.items[static_cast<size_t>(curvesAt)].items)
        {
            if (static_cast<int32_t>(stored.items[static_cast<size_t>(classAt)].bits) != kScriptComponentClassID)
                continue;
            for (const CurveSource& curve : source.curves)
            {
                if (curve.classID != kScriptComponentClassID || curve.path != stored.items[pathAt].text ||
                    curve.attribute != stored.items[attributeAt].text)
                    continue;
                FieldValue& script = stored.items[static_cast<size_t>(scriptAt)];
                // A named reference carries its file as text and its id in pathID, the form
                // ImportRequest::ReferencedObject also reads.
                script.isNamedReference = true;
                script.text = curve.scriptFile;
                script.pathID = curve.scriptID;
                script.fileID = 0;
            }
        }
        return true;
    }
} // namespace

// Works in stages: read the whole text, build a clip object from it, store that object to memory,
// decode the bytes into the request's fields and add the script references. Going through the
// stored bytes gives the fields the form the class itself writes, packed rotations included.
bool ImportAnimationClip(ImportRequest& request)
{
    // The YAML library reports what it cannot make sense of by throwing, while the text is parsed and while its
    // nodes are read alike (asking an absent node anything but whether it exists throws).
    ClipSource source;
    ClipReader reader(request);
    try
    {
        const YAML::Node root = YAML::Load(std::string(request.bytes.begin(), request.bytes.end()));
        if (!reader.Read(root, source))
            return false;
    }
    catch (const YAML::Exception& exception)
    {
        reader.Fail(std::string("cannot be read: ") + exception.what());
        return false;
    }

    // Points into the request's own fields, which the decode below fills, so the name is handed to
    // the clip before that.
    FieldValue* name = request.Field("m_Name", FieldShape::Text);
    if (name == nullptr)
        return false;
    // Owned here until DeleteWithAllocator below. A return added in between would have to delete
    // the clip too.
    auto* clip = static_cast<AnimationClip*>(Object::CreateByClassID(AnimationClip::kClassID));
    if (clip == nullptr)
    {
        request.Error("no animation clip class in this build");
        return false;
    }
    clip->SetName(name->text.c_str());
    for (const CurveSource& curve : source.curves)
        clip->SetCurve(curve.path, curve.classID, 0, curve.attribute, &curve.curve);
    for (const AnimationEvent& event : source.events)
        clip->AddEvent(event);
    clip->SetCompressed(source.compressed);

    std::vector<uint8_t> stored;
    std::string error;
    // If the write fails, the decode is skipped and error stays empty, which the message below
    // allows for.
    const bool ok = WriteObjectToMemory(*clip, stored, 0) &&
                    DecodeFieldValue(request.Layout().root, stored.data(), stored.size(), request.Fields(), error);
    Object::DeleteWithAllocator(clip);
    if (!ok)
    {
        request.Error("the clip could not be built" + (error.empty() ? std::string() : ": " + error));
        return false;
    }
    // Has to follow the decode, which fills the records searched here.
    return SetScriptReferences(request.Layout().root, source, request.Fields());
}
