// One beam: bones from the control points, nodes on the smoothed curve, waves,
// lightning, fades and the strip's vertices.
#include "world/FxLinkingEffect.h"

#include "platform/canvas/Camera.h"
#include "platform/engine/Application.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "world/BezierUtility.h"
#include "world/FxLinkingEffectDrawCall.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace
{

using Ostrel::Vector3;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The texts of value between "|", each split at ",".
std::vector<std::vector<float>> NumberRows(const std::string& key, const std::string& value,
                                           std::size_t width)
{
    // An empty value gives no rows, and a "|" at the very end adds none. An empty item between two
    // bars has no numbers and so fails the width check. With width 3, "0,1,2|0.5,2,1" becomes two
    // rows of three.
    std::vector<std::vector<float>> rows;
    std::istringstream items(value);
    for (std::string item; std::getline(items, item, '|');)
    {
        std::vector<float> row;
        std::istringstream numbers(item);
        for (std::string number; std::getline(numbers, number, ',');)
            row.push_back(Ostrel::TemplateComponents::ToFloat(key, number));
        // The exact width lets Configure index the row's columns without checking them again.
        if (row.size() != width)
            throw std::invalid_argument("template setting " + key + " needs " + std::to_string(width) +
                                        " numbers per item: " + value);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// Returns how far animTime lies between two neighbouring settings, or -1 when the pair is out of
// order or already over. Times 1 and 3 with animTime 2 give 0.5. A pair that has not begun gives
// 0, which UpdateDisplaySetting passes over just like -1.
float AnimationSetting::GetFrameRatio(const AnimationSetting& pre, const AnimationSetting& curr,
                                      float animTime)
{
    if (pre.time > curr.time || curr.time < animTime)
        return -1.0f;
    // Two settings at the same time would otherwise divide zero by zero here.
    if (pre.time == animTime && curr.time == animTime)
        return 1.0f;
    return Clamp01((animTime - pre.time) / (curr.time - pre.time));
}

// The camera is shared by the beams, and its transform is kept beside it for CameraPosition. Set
// both through this method so that they stay a pair.
void FxLinkingEffect::SetCurrentCamera(Ostrel::Camera* cam)
{
    curCam = cam;
    curCamTrans = cam != nullptr ? cam->GetTransform() : nullptr;
}

Ostrel::Camera* FxLinkingEffect::CurrentCamera()
{
    return curCam.Get();
}

void FxLinkingEffect::SetLodInfo(float minDist, float maxDist, float minFov, float multiplier)
{
    minLODDist = minDist;
    maxLODDist = maxDist;
    minLODFov = minFov;
    minVertDistMultiplier = multiplier;
    // The multiplier's growth per unit of distance. With distances 10 and 50 and a multiplier of 5
    // this is (5 - 1) / (50 - 10) = 0.1. Equal distances give a flat 0 instead of a division by
    // zero.
    _lodDistCo = maxDist != minDist ? (multiplier - 1.0f) / (maxDist - minDist) : 0.0f;
}

void FxLinkingEffect::ClearStaticState()
{
    FxLinkingEffectDrawCall::ClearStaticState();
    curCam = nullptr;
    curCamTrans = nullptr;
    // Drops the pooled node lists that Clear collects and InitSegmentData takes back.
    segment_data_list_cache.clear();
    minLODDist = 10.0f;
    maxLODDist = 50.0f;
    minLODFov = 10.0f;
    minVertDistMultiplier = 5.0f;
    // This must match the four values above: it is the slope SetLodInfo would compute from them,
    // so change them together.
    _lodDistCo = 0.1f;
}

Ostrel::Material* FxLinkingEffect::GetMaterial() const
{
    return material.Get();
}

void FxLinkingEffect::SetMaterial(Ostrel::Material* value)
{
    material = value;
}

FxLinkingEffectDrawCall* FxLinkingEffect::DrawCall() const
{
    return drawcall.Get();
}

void FxLinkingEffect::SetStartTransform(Ostrel::Transform* t)
{
    // Null is ignored and the old transform stays. The end transform follows the same rule, so
    // neither can be cleared through its setter.
    if (t != nullptr)
        m_oriTrans = t;
}

void FxLinkingEffect::SetEndTransform(Ostrel::Transform* t)
{
    if (t != nullptr)
        m_targetTrans = t;
}

bool FxLinkingEffect::IsStartTransformActive() const
{
    return m_oriTrans && m_oriTrans->GetSceneObject()->ActiveInHierarchy();
}

bool FxLinkingEffect::IsEndTransformActive() const
{
    return m_targetTrans && m_targetTrans->GetSceneObject()->ActiveInHierarchy();
}

Vector3 FxLinkingEffect::GetControlPoint(int index) const
{
    // A bad index gives the zero vector, which a caller can't tell from a real point at zero.
    if (index < 0 || index >= GetControlPointCount())
        return Vector3::Zero();
    return m_oriCtrlPoints[static_cast<std::size_t>(index)];
}

void FxLinkingEffect::SetControlPoint(int index, const Vector3& newPos)
{
    if (index >= 0 && index < GetControlPointCount())
        m_oriCtrlPoints[static_cast<std::size_t>(index)] = newPos;
}

void FxLinkingEffect::AddControlPoint(int index)
{
    if (index < 0 || index >= GetControlPointCount())
    {
        Ostrel::EngineLog::LogWarning("Not a valid index. Please check if select the correct index.");
        return;
    }
    // The duplicate goes in front of the chosen point: {A, B} with index 1 becomes {A, B, B}. The
    // bones keep their old count until InitBoneData runs again, and UpdateBonePositions does
    // nothing while the two counts differ.
    const Vector3 copy = m_oriCtrlPoints[static_cast<std::size_t>(index)];
    m_oriCtrlPoints.insert(m_oriCtrlPoints.begin() + index, copy);
}

void FxLinkingEffect::RemoveControlPoint(int index)
{
    if (index < 0 || index >= GetControlPointCount())
    {
        Ostrel::EngineLog::LogWarning("Not a valid index. Please check if select the correct index.");
        return;
    }
    // Two points are the least a curve can have, so a removal that would leave fewer is silently
    // skipped.
    if (m_oriCtrlPoints.size() > 2)
        m_oriCtrlPoints.erase(m_oriCtrlPoints.begin() + index);
}

void FxLinkingEffect::RemoveUVSetting()
{
    // The last setting stays, because it is what Play shows when there is nothing to animate
    // between.
    if (animSettings.size() > 1)
        animSettings.pop_back();
}

void FxLinkingEffect::RemoveWaveSetting()
{
    if (waveSettings.size() > 1)
        waveSettings.pop_back();
}

void FxLinkingEffect::CreateInitialCtrlPoints()
{
    // A straight shape five units long along z. Its first point is zero, so the first bone lands
    // exactly on the start position.
    m_oriCtrlPoints = {Vector3::Zero(), Vector3(0.0f, 0.0f, 5.0f)};
}

// Picks a random angle on the unit circle in the xy plane, then turns that plane so that its z
// axis points along v. The result has length 1 and is at right angles to v. A zero v has no
// direction, so the circle stays in the xy plane.
Vector3 FxLinkingEffect::GetRandomUnitPerpendicular(const Vector3& v)
{
    const float a = Ostrel::Random::Range(0.0f, 2.0f * std::numbers::pi_v<float>);
    const Ostrel::Quaternion look =
        v.SqrMagnitude() > 0.0f ? Ostrel::Quaternion::LookRotation(v) : Ostrel::Quaternion::Identity();
    return look * Vector3(std::cos(a), std::sin(a), 0.0f);
}

Vector3 FxLinkingEffect::CameraPosition() const
{
    // Without a camera the strip is turned towards the world's zero point.
    return curCamTrans ? curCamTrans->Position() : Vector3::Zero();
}

float FxLinkingEffect::EvaluateWaveFactor(const Ostrel::AnimationCurve& curve, float t)
{
    if (curve.Length() == 0)
    {
        Ostrel::EngineLog::Log("no curve keys");
        return 0.0f;
    }
    // The clamp holds the first or last key's value outside the curve's range, whatever the curve
    // would do beyond its ends. With keys from 0.2 to 0.8, a t of 1 is read at 0.8.
    return curve.Evaluate(std::clamp(t, curve.Keys().front().time, curve.Keys().back().time));
}

// Starts the beam in a fixed order: camera and sorted settings, then the checks, the draw call,
// the fade times, the bones and last the nodes. The playing flag is set at the very end, so an
// early return leaves the beam stopped and Play can be tried again.
void FxLinkingEffect::Play()
{
    if (m_playing)
    {
        Ostrel::EngineLog::LogWarning("Play same linking effect again, operation is not permitted");
        return;
    }
    if (!curCam && Ostrel::Camera::Main() != nullptr)
        SetCurrentCamera(Ostrel::Camera::Main());
    // GetFrameRatio needs rising times. The stable sort keeps settings with equal times in their
    // authored order.
    std::stable_sort(animSettings.begin(), animSettings.end(),
                     [](const AnimationSetting& a, const AnimationSetting& b) { return a.time < b.time; });
    if (!curCam || !material)
        return;
    // A beam needs at least one segment and two control points; fewer would
    // divide by zero while sampling.
    if (numSegments < 1 || m_oriCtrlPoints.size() < 2)
    {
        Ostrel::EngineLog::LogWarning("FxLinkingEffect needs at least one segment and two control points: " +
                                      GetSceneObject()->Name());
        return;
    }
    FxLinkingEffectDrawCall* call = FxLinkingEffectDrawCall::RegisterDrawCall(*this);
    // Both steps must succeed before the play state is touched. A beam without a draw call has
    // nowhere to put its vertices.
    if (call == nullptr || !call->AddLinkingEffectToDrawCall(*this))
        return;
    drawcall = call;
    m_playTime = 0.0f;
    m_prePlayTime = 0.0f;
    // Shows the first setting from the start. With fewer than two settings UpdateDisplaySetting
    // returns early, so this is then the look for the whole play. Using the same gradient twice
    // with ratio 0 makes the colour blend give exactly that gradient.
    if (!animSettings.empty())
    {
        const AnimationSetting& first = animSettings.front();
        currDisplaySetting.uvTiling = first.uvTiling;
        currDisplaySetting.uvOffset = first.uvOffset;
        currDisplaySetting.vertexColorGradient = first.vertexColorGradient;
        currDisplaySetting.nextVertexColorGradient = first.vertexColorGradient;
        currDisplaySetting.lerpRatio = 0.0f;
    }
    // The fade front crosses the beam at fadeSpeed: 20 units at speed 10 take a time of 2. A speed
    // near zero means no fade-in instead of a huge or infinite time. If an end transform is still
    // unset here, the configured fadeInTime is used as it is.
    if (m_oriTrans && m_targetTrans)
        fadeInTime = fadeSpeed < 0.0001f
                         ? 0.0f
                         : Vector3::Distance(m_oriTrans->Position(), m_targetTrans->Position()) / fadeSpeed;
    m_isFadingOut = false;
    m_isFadingIn = fadeInTime > 0.0f;
    // The bones must come first, since InitSegmentData samples the nodes from them and uses the
    // fadeInTime set above.
    InitBoneData();
    InitSegmentData();
    m_playing = true;
}

// Ends the beam at once without a fade-out. The update methods fall back on this when the node
// count no longer equals numSegments + 1.
void FxLinkingEffect::Halt()
{
    Clear(true);
    m_playing = false;
}

// With isDestroy false the nodes are handed over to fade out, otherwise they go back to the pool
// at once. Either way the beam may be played again afterwards.
void FxLinkingEffect::Stop(bool isDestroy)
{
    Clear(isDestroy);
    m_playing = false;
}

// Releases the beam according to what it still holds: no draw call, a draw call without nodes, or
// both. In the last case isDestroy chooses between immediate removal and a fade-out. Repeated
// calls are harmless, because moving the shared pointer into the pool leaves segmentData null and
// the same list can't be pooled twice.
void FxLinkingEffect::Clear(bool isDestroy)
{
    FxLinkingEffectDrawCall* call = drawcall.Get();
    if (call == nullptr)
    {
        // Its mesh is gone (a game stop): only the nodes are left to return.
        if (segmentData)
            segment_data_list_cache.push_back(std::move(segmentData));
        m_isFadingIn = false;
        m_isFadingOut = false;
        return;
    }
    if (!segmentData)
    {
        call->RemoveLinkingEffectFromDrawCall(*this);
        drawcall = nullptr;
        m_isFadingIn = false;
        return;
    }
    if (isDestroy)
    {
        segment_data_list_cache.push_back(std::move(segmentData));
        call->RemoveLinkingEffectFromDrawCall(*this);
        drawcall = nullptr;
        m_isFadingIn = false;
        m_isFadingOut = false;
        return;
    }
    fadeOutTime = 0.0f;
    // Tiny or zero speeds and missing ends leave the fade-out time at 0, which avoids the
    // division.
    if (fadeSpeed > std::numeric_limits<float>::min() && m_oriTrans && m_targetTrans)
        fadeOutTime = Vector3::Distance(m_oriTrans->Position(), m_targetTrans->Position()) / fadeSpeed;
    m_isFadingOut = fadeOutTime > 0.0f;
    m_isFadingIn = false;
    // Spreads the hiding along the beam. With a fade-out time of 2, a node at ratio 0.25 has 0.5
    // left, so the start vanishes first. Reversed, it has 1.5 left and the end vanishes first.
    // UpdateSegmentDataDetail hides a node once its value is below zero.
    for (SEGMENT_DATA& node : *segmentData)
        node.life_remain = (reverseFadeOut ? 1.0f - node.posRatio : node.posRatio) * fadeOutTime;
    // The link to the draw call is kept here, unlike in the destroy case above, because the fading
    // nodes still need it.
    call->AddFadeOutSegmentData(*this, segmentData);
}

void FxLinkingEffect::OnDisable(Ostrel::DisableReason reason)
{
    // Destruction is left to OnDestroy, which clears at once. Going on here would start a fade-out
    // for a beam that is about to be gone.
    if (reason == Ostrel::DisableReason::Destroyed)
        return;
    Clear(false);
    m_playing = false;
}

void FxLinkingEffect::OnDestroy()
{
    Clear(true);
    m_playing = false;
}

// Prepares the bones and makes a child object for each end that was not set. The children stay
// referenced, so later plays use them again.
void FxLinkingEffect::InitBoneData()
{
    m_initBone = true;
    // Must happen before UpdateBonePositions, which gives up when the bone count differs from the
    // control point count.
    rawBoneData.resize(m_oriCtrlPoints.size());
    if (!m_oriTrans)
    {
        Ostrel::SceneObject* origin = Ostrel::SceneObject::Create("origin");
        origin->SetHideFlags(Ostrel::HideFlags::HideInHierarchy);
        origin->GetTransform()->SetParent(GetTransform(), false);
        origin->GetTransform()->SetLocalPosition(Vector3::Zero());
        m_oriTrans = origin->GetTransform();
    }
    if (!m_targetTrans)
    {
        Ostrel::SceneObject* target = Ostrel::SceneObject::Create("target");
        target->SetHideFlags(Ostrel::HideFlags::HideInHierarchy);
        target->GetTransform()->SetParent(GetTransform(), false);
        // Places the end at the authored span. Points (0,0,0) and (0,0,5) put it at (0,0,5), so
        // the shape starts at its authored length when the parent is unscaled.
        target->GetTransform()->SetLocalPosition(m_oriCtrlPoints.back() - m_oriCtrlPoints.front());
        m_targetTrans = target->GetTransform();
    }
    UpdateBonePositions(m_oriTrans->Position(), m_targetTrans->Position());
}

// Fits the authored shape between two world positions by one rotation and one uniform scale, then
// sets the tangents and resamples existing nodes. A shape 5 long stretched over 10 gets scale 2,
// so a point 1 to the side ends up 2 to the side. It changes the nodes' originPos but not their
// pos, so UpdateSegmentPositions has to follow for the change to show.
void FxLinkingEffect::UpdateBonePositions(const Vector3& oriPos, const Vector3& targetPos)
{
    if (rawBoneData.size() != m_oriCtrlPoints.size() || rawBoneData.size() < 2)
        return;
    const Vector3 reference = m_oriCtrlPoints.back() - m_oriCtrlPoints.front();
    const Vector3 delta = targetPos - oriPos;
    // A shape whose ends coincide has no direction to turn or length to
    // stretch: it is placed as authored.
    Ostrel::Quaternion rotation = Ostrel::Quaternion::Identity();
    float scale = 1.0f;
    const float referenceLength = reference.Magnitude();
    if (referenceLength > Vector3::kEpsilon)
    {
        scale = delta.Magnitude() / referenceLength;
        // Ends at the same place give no direction to turn to. The rotation stays as it is and the
        // scale of 0 draws the shape together at the start.
        if (delta.SqrMagnitude() > Vector3::kEpsilon * Vector3::kEpsilon)
            rotation = Ostrel::Quaternion::FromToRotation(reference, delta);
    }
    for (std::size_t i = 0; i < rawBoneData.size(); ++i)
    {
        rawBoneData[i].pos = oriPos + rotation * m_oriCtrlPoints[i] * scale;
        rawBoneData[i].scale = scale;
    }
    if (useOriginDirection)
    {
        if (rawBoneData.size() > 2)
            Ostrel::EngineLog::LogWarning(
                "Bone data length is larger than 2. Use origin direction may failed.");
        // The curve leaves along the start's forward direction and supplies the two inner handles,
        // the ones SampleSegments reads between the first and second bone. Tangents in this code
        // are positions in the world, not directions.
        m_projectileCurve.CalculateCurve(oriPos, m_oriTrans ? m_oriTrans->Forward() : Vector3::Forward(),
                                         targetPos);
        BONE_DATA& first = rawBoneData[0];
        BONE_DATA& second = rawBoneData[1];
        first.endTangent = m_projectileCurve.startTangent;
        // The outer handle mirrors the inner one through the bone. A bone at 0 with a handle at z
        // 2 gets the other at z -2, so the curve's direction doesn't break there.
        first.startTangent = first.pos * 2.0f - m_projectileCurve.startTangent;
        second.startTangent = m_projectileCurve.endTangent;
        second.endTangent = second.pos * 2.0f - m_projectileCurve.endTangent;
    }
    else
    {
        for (int i = 0; i < static_cast<int>(rawBoneData.size()); ++i)
            UpdateTangent(i);
    }
    // On a first play there are no fitting nodes yet and InitSegmentData does the sampling itself.
    if (segmentData && static_cast<int>(segmentData->size()) == numSegments + 1)
        SampleSegments(*segmentData);
}

// Places a bone's two curve handles on one line through it, so that the curve passes without a
// kink. A handle's reach is at most half the distance to the neighbour on its side. An end bone
// has one neighbour and treats the missing one as its mirror image. At least two bones are needed.
void FxLinkingEffect::UpdateTangent(int i)
{
    const int last = static_cast<int>(rawBoneData.size()) - 1;
    BONE_DATA& bone = rawBoneData[static_cast<std::size_t>(i)];
    const Vector3 p = bone.pos;
    Vector3 b = i > 0 ? rawBoneData[static_cast<std::size_t>(i - 1)].pos - p
                      : rawBoneData[0].pos - rawBoneData[1].pos;
    Vector3 f = i < last ? rawBoneData[static_cast<std::size_t>(i + 1)].pos - p
                         : p - rawBoneData[static_cast<std::size_t>(i - 1)].pos;
    const float lb = b.Magnitude() * 0.5f;
    const float lf = f.Magnitude() * 0.5f;
    b = b.Normalized();
    f = f.Normalized();
    // The neighbours lie exactly opposite, as they do for both end bones. The sum of b and f would
    // be zero and give no direction for m, so the handles go straight along the line.
    if (b == f * -1.0f)
    {
        bone.startTangent = p + b * lb;
        bone.endTangent = p - b * lf;
        return;
    }
    const Vector3 m = (b + f).Normalized();
    // The direction d lies in the plane of both neighbours and at right angles to their bisector
    // m. For neighbours 2 away at -x and +y, the handles become p + (-0.5, -0.5, 0) and p + (0.5,
    // 0.5, 0), which cuts the corner evenly.
    const Vector3 d = Vector3::Cross(m, Vector3::Cross(b, m).Normalized()).Normalized();
    bone.startTangent = p + d * Vector3::Dot(d, b) * lb;
    bone.endTangent = p + d * Vector3::Dot(d, f) * lf;
}

// Walks the bone pairs with an even step in the curve parameter and writes the undisturbed
// positions and running lengths. Three bones and four segments give a step of 0.5: the nodes fall
// at 0.5 and 1 on the first pair, then at 0.5 and 1 on the second. It needs two bones and one
// segment, which Play checks.
void FxLinkingEffect::SampleSegments(SegmentList& nodes) const
{
    const std::size_t count = static_cast<std::size_t>(numSegments) + 1;
    nodes.resize(count);
    nodes[0].originPos = rawBoneData[0].pos;
    nodes[0].accumulateLen = 0.0f;
    const float step = static_cast<float>(rawBoneData.size() - 1) / static_cast<float>(numSegments);
    float t = step;
    std::size_t pair = 0;
    const std::size_t lastPair = rawBoneData.size() - 2;
    for (std::size_t i = 1; i < count; ++i)
    {
        const BONE_DATA& a = rawBoneData[pair];
        const BONE_DATA& b = rawBoneData[pair + 1];
        nodes[i].originPos = BezierUtility::Bezier::GetPoint(a.pos, a.endTangent, b.startTangent, b.pos, t);
        t += step;
        // A t of exactly 1 still belongs to the current pair, as its end point. The pair index
        // stops at the last pair so that pair + 1 stays inside the bones.
        if (t > 1.0f)
        {
            if (pair < lastPair)
                ++pair;
            t -= 1.0f;
        }
        nodes[i].accumulateLen =
            nodes[i - 1].accumulateLen + Vector3::Distance(nodes[i - 1].originPos, nodes[i].originPos);
    }
}

// The node's share of the beam's length, such as 0.4 for 4 out of 10. A bad index gives -1, while
// a beam without length gives 0 and so avoids dividing by zero. The lengths must be filled in
// first, which SampleSegments does.
float FxLinkingEffect::GetSegmentPosRatio(int i) const
{
    if (!segmentData || i < 0 || i >= static_cast<int>(segmentData->size()))
        return -1.0f;
    const float total = segmentData->back().accumulateLen;
    if (!(total > 0.0f))
        return 0.0f;
    return Clamp01((*segmentData)[static_cast<std::size_t>(i)].accumulateLen / total);
}

// Builds the nodes from the current bones, taking a pooled list when there is one. Clearing the
// list keeps its memory but drops the old values, so a reused list starts like a new one.
void FxLinkingEffect::InitSegmentData()
{
    if (!segmentData)
    {
        if (!segment_data_list_cache.empty())
        {
            segmentData = std::move(segment_data_list_cache.back());
            segment_data_list_cache.pop_back();
        }
        else
            segmentData = std::make_shared<SegmentList>();
    }
    segmentData->clear();
    SampleSegments(*segmentData);
    const Vector3 camera = CameraPosition();
    SegmentList& nodes = *segmentData;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        const float r = GetSegmentPosRatio(static_cast<int>(i));
        if (r < 0.0f)
        {
            Ostrel::EngineLog::LogWarning("Segment ratio is wrong");
            continue;
        }
        SEGMENT_DATA& node = nodes[i];
        // The wait until the node appears. At ratio 0.5 with a fade-in time of 2 and a start delay
        // of 1 it is 2. Reversing makes the end of the beam appear first.
        node.delay = (reverseFadeIn ? 1.0f - r : r) * fadeInTime + m_delayTime;
        node.pos = node.originPos;
        node.life_remain = (reverseFadeOut ? 1.0f - r : r) * fadeOutTime;
        // The first node has no predecessor and takes the direction of the first segment, so at
        // least two nodes must exist.
        node.forward = i > 0 ? (node.originPos - nodes[i - 1].originPos).Normalized()
                             : (nodes[1].originPos - nodes[0].originPos).Normalized();
        // At right angles to both the beam and the line of sight, which turns the flat strip
        // towards the camera.
        node.up = Vector3::Cross(node.forward, node.pos - camera).Normalized();
        node.posRatio = r;
        node.waveFactor = EvaluateWaveFactor(waveFactorCurve, r);
        node.turbulenceFactor = EvaluateWaveFactor(turbulenceFactorCurve, r);
        // Comes last because it reads the delay, up vector, ratio and remaining life set above.
        UpdateSegmentDataDetail(node);
    }
    UpdateAccumulateLen();
}

// Measures along originPos, so waves and lightning don't change the lengths. A node list of the
// wrong size ends the beam and returns false.
bool FxLinkingEffect::UpdateAccumulateLen()
{
    if (!segmentData || static_cast<int>(segmentData->size()) != numSegments + 1)
    {
        Halt();
        return false;
    }
    SegmentList& nodes = *segmentData;
    nodes[0].accumulateLen = 0.0f;
    nodes[0].seg_len = 0.0f;
    for (std::size_t i = 1; i < nodes.size(); ++i)
    {
        nodes[i].seg_len = Vector3::Distance(nodes[i].originPos, nodes[i - 1].originPos);
        nodes[i].accumulateLen = nodes[i - 1].accumulateLen + nodes[i].seg_len;
    }
    return true;
}

// Advances the time and returns whether new lightning is due. A beam that doesn't loop ends once
// the time after the delay exceeds the duration: delay 1 and duration 3 end it after 4. It then
// fades out, as the clear is not a destroying one.
bool FxLinkingEffect::UpdatePlayTime(float dt)
{
    m_deltaTime = dt;
    m_playTime += dt;
    if (!m_loop && m_playing && m_playTime - m_delayTime > m_duration)
    {
        Clear(false);
        m_playing = false;
        std::ostringstream text;
        text << "FxLinkingEffect stop, time: " << m_playTime;
        Ostrel::EngineLog::Log(text.str());
        return false;
    }
    UpdateDisplaySetting();
    // The countdown also runs during a fade-out, so the lightning keeps moving there.
    // UpdateSegmentPositions sets it again.
    if ((m_playing || m_isFadingOut) && nextRandomTime > 0.0f)
        nextRandomTime -= dt;
    return nextRandomTime <= 0.0f && randomFreq > 0.0f;
}

void FxLinkingEffect::UpdateDisplaySetting()
{
    if (animSettings.size() < 2)
        return;
    // The last setting's time is the length of one cycle. Zero or less becomes 1, because fmod by
    // zero has no valid result.
    float period = animSettings.back().time;
    if (period <= 0.0f)
        period = 1.0f;
    const float d = m_playTime - m_delayTime;
    float animTime = 0.0f;
    if (m_loop)
    {
        animTime = std::fmod(d, period);
        // fmod keeps the sign of its input, and d is negative during the start delay. With a
        // period of 2, -0.5 becomes 1.5.
        if (animTime < 0.0f)
            animTime += period;
    }
    else
        animTime = std::clamp(d, 0.0f, period);
    for (std::size_t i = 1; i < animSettings.size(); ++i)
    {
        const AnimationSetting& pre = animSettings[i - 1];
        const AnimationSetting& curr = animSettings[i];
        const float ratio = AnimationSetting::GetFrameRatio(pre, curr, animTime);
        // The first pair with a positive ratio covers the current time: earlier pairs give -1 and
        // later ones 0. If no pair qualifies, the display stays as it was.
        if (ratio > 0.0f)
        {
            currDisplaySetting.uvTiling = pre.uvTiling + (curr.uvTiling - pre.uvTiling) * ratio;
            currDisplaySetting.uvOffset = pre.uvOffset + (curr.uvOffset - pre.uvOffset) * ratio;
            currDisplaySetting.vertexColorGradient = pre.vertexColorGradient;
            currDisplaySetting.nextVertexColorGradient = curr.vertexColorGradient;
            currDisplaySetting.lerpRatio = ratio;
            return;
        }
    }
}

// Rebuilds each node's pos from originPos, first with the waves and then with the lightning.
// Starting from originPos keeps the offsets from adding up over the frames.
void FxLinkingEffect::UpdateSegmentPositions(bool nextRandomFrame)
{
    if (!segmentData || static_cast<int>(segmentData->size()) != numSegments + 1)
    {
        Halt();
        return;
    }
    // Outside a lightning frame the time goes back to the last stored one, so the waves are
    // computed again at the same phase.
    if (!nextRandomFrame)
        m_playTime = m_prePlayTime;
    const float time = m_playTime - m_delayTime;
    for (SEGMENT_DATA& node : *segmentData)
    {
        float offset = 0.0f;
        // The waves add up along the node's up vector. Here period counts the cycles over the
        // beam: phase 0, period 1, ratio 0.25 and time 0 give a sine of 1, so a wave factor of 2
        // moves the node by 2.
        for (const WaveSetting& wave : waveSettings)
            offset += node.waveFactor * std::sin(wave.phase + wave.period * 2.0f * std::numbers::pi_v<float> *
                                                                  (node.posRatio + wave.speed * time));
        node.pos = node.originPos + node.up * offset;
    }
    if (nextRandomFrame)
        GenerateRandomSegments(0, static_cast<int>(segmentData->size()) - 1);
    // Starts the wait for the next lightning frame. A frequency of 4 gives 0.25.
    if (randomFreq > 0.0f)
        nextRandomTime = 1.0f / randomFreq;
    m_prePlayTime = m_playTime;
    UpdateAccumulateLen();
}

// Finds the node with the greatest turbulence factor. The search begins with the middle and
// replaces it only for a strictly greater value, so a flat curve splits the range evenly: 0 to 8
// gives 4.
int FxLinkingEffect::GetMaxTurbulenceCurveIndex(int start, int end) const
{
    const SegmentList& nodes = *segmentData;
    const int middle = (start + end) / 2;
    int best = middle;
    float greatest = nodes[static_cast<std::size_t>(middle)].turbulenceFactor;
    for (int i = start; i <= end; ++i)
    {
        if (nodes[static_cast<std::size_t>(i)].turbulenceFactor > greatest)
        {
            greatest = nodes[static_cast<std::size_t>(i)].turbulenceFactor;
            best = i;
        }
    }
    return best;
}

// Moves one node at random, then does the same for the ranges on both sides of it. The pivot
// belongs to neither side, so a node moves once per pass. The shift grows with the distance
// between the range's ends, which makes large bends first and small ones later. The beam's ends
// move too unless their turbulence factor is 0.
void FxLinkingEffect::GenerateRandomSegments(int startIndex, int endIndex)
{
    // Also ends the recursion: a pivot at the edge of its range leaves an empty side whose end is
    // before its start.
    if (!segmentData || startIndex < 0 || endIndex < startIndex ||
        endIndex >= static_cast<int>(segmentData->size()))
        return;
    SegmentList& nodes = *segmentData;
    const int last = static_cast<int>(nodes.size()) - 1;
    const auto at = [&nodes](int i) -> SEGMENT_DATA& { return nodes[static_cast<std::size_t>(i)]; };
    if (startIndex == endIndex)
    {
        const int i = startIndex;
        // A single node is shifted in proportion to the distance between its neighbours. At either
        // end of the beam the distance to its one neighbour is used.
        const Vector3 a = i == 0 ? at(std::min(1, last)).pos : at(i - 1).pos;
        const Vector3 b = i == 0 || i == last ? at(i).pos : at(i + 1).pos;
        at(i).pos =
            at(i).pos + Ostrel::Random::InsideUnitSphere() * Vector3::Distance(a, b) * at(i).turbulenceFactor;
        return;
    }
    const int pivot = GetMaxTurbulenceCurveIndex(startIndex, endIndex);
    at(pivot).pos = at(pivot).pos + Ostrel::Random::InsideUnitSphere() *
                                        Vector3::Distance(at(startIndex).pos, at(endIndex).pos) *
                                        at(pivot).turbulenceFactor;
    GenerateRandomSegments(startIndex, pivot - 1);
    GenerateRandomSegments(pivot + 1, endIndex);
}

// Refreshes the strip for this frame: the fade-in waits shrink, and the up vectors follow the
// moving camera before the edges are computed from them.
void FxLinkingEffect::UpdateSegmentData()
{
    if (!segmentData || static_cast<int>(segmentData->size()) != numSegments + 1)
    {
        Halt();
        return;
    }
    SegmentList& nodes = *segmentData;
    const Vector3 camera = CameraPosition();
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        SEGMENT_DATA& node = nodes[i];
        if (m_isFadingIn)
            node.delay -= m_deltaTime;
        const Vector3 along =
            i > 0 ? node.originPos - nodes[i - 1].originPos : nodes[1].originPos - nodes[0].originPos;
        node.up = Vector3::Cross(along.Normalized(), node.pos - camera).Normalized();
        UpdateSegmentDataDetail(node);
    }
    // Checks the node with the longest wait, the last one or, when reversed, the first. Once it
    // has appeared the whole beam has.
    if (m_isFadingIn && (reverseFadeIn ? nodes.front() : nodes.back()).delay <= 0.0f)
        m_isFadingIn = false;
}

void FxLinkingEffect::UpdateSegmentDataDetail(SEGMENT_DATA& node) const
{
    // A hidden node puts both edges on its centre, so the strip has no width there but keeps its
    // vertex count. A delay or remaining life of exactly 0 still counts as visible.
    if (node.delay > 0.0f || node.life_remain < 0.0f)
    {
        node.v1 = node.pos;
        node.v2 = node.pos;
        return;
    }
    const float r = node.posRatio;
    const DisplaySetting& display = currDisplaySetting;
    // With a tiling of 3 and an offset of 0.5, the node at ratio 0.5 gets 2. The texture repeats
    // along the length by ratio, so stretching the beam stretches the pattern.
    node.u = r * display.uvTiling.x + display.uvOffset.x;
    node.startV = display.uvOffset.y;
    node.endV = display.uvTiling.y + display.uvOffset.y;
    const Ostrel::Color current = display.vertexColorGradient.Evaluate(r);
    const Ostrel::Color next = display.nextVertexColorGradient.Evaluate(r);
    node.color = Ostrel::Color32::FromColor(current * (1.0f - display.lerpRatio) + next * display.lerpRatio);
    const float w = widthCurve.Evaluate(r);
    // Half the width goes to each side: 0.4 puts the edges 0.2 from the centre.
    node.v1 = node.pos + node.up * (w / 2.0f);
    node.v2 = node.pos - node.up * (w / 2.0f);
}

// Moves the attached objects to the first and last visible node, then passes the nodes to the draw
// call. The objects are placed before the screen test, so they follow the beam even off screen.
// While no node is visible they stay where they were.
void FxLinkingEffect::RenderSegmentData()
{
    if (!segmentData || segmentData->empty())
        return;
    const SegmentList& nodes = *segmentData;
    const auto place = [](Ostrel::SceneObject* obj, const SEGMENT_DATA& node)
    {
        Ostrel::Transform* t = obj->GetTransform();
        t->SetPosition(node.pos);
        t->SetUp(node.up);
        t->SetForward(node.forward);
    };
    if (m_headAttachObj)
    {
        const auto found =
            std::find_if(nodes.begin(), nodes.end(), [](const SEGMENT_DATA& n) { return n.Visible(); });
        if (found != nodes.end())
            place(m_headAttachObj.Get(), *found);
    }
    if (m_tailAttachObj)
    {
        const auto found =
            std::find_if(nodes.rbegin(), nodes.rend(), [](const SEGMENT_DATA& n) { return n.Visible(); });
        if (found != nodes.rend())
            place(m_tailAttachObj.Get(), *found);
    }
    if (nodes.size() < 2 || !curCam || !drawcall)
        return;
    const Vector3 a = curCam->WorldToViewportPoint(nodes.front().pos);
    const Vector3 b = curCam->WorldToViewportPoint(nodes.back().pos);
    // Skips the mesh when both ends lie beyond the same side of the view or behind the camera.
    // Ends at x -0.2 and 1.3 lie on different sides, so that beam is drawn because it may cross
    // the screen.
    if ((a.z < 0.0f && b.z < 0.0f) || (a.x < 0.0f && b.x < 0.0f) || (a.x > 1.0f && b.x > 1.0f) ||
        (a.y < 0.0f && b.y < 0.0f) || (a.y > 1.0f && b.y > 1.0f))
        return;
    drawcall->UpdateDrawCallMesh(*this, nodes);
}

// Reports whether an end has moved far enough and, if so, has already updated the beam. The
// threshold is compared with a squared distance, so 0.01 means a move of more than 0.1.
bool FxLinkingEffect::IsOriginOrTargetMove()
{
    if (rawBoneData.size() < 2 || !m_oriTrans || !m_targetTrans)
        return false;
    const Vector3 origin = m_oriTrans->Position();
    const Vector3 target = m_targetTrans->Position();
    const float moved = std::max((rawBoneData.front().pos - origin).SqrMagnitude(),
                                 (rawBoneData.back().pos - target).SqrMagnitude());
    if (!(moved > minChangingThreshold))
        return false;
    // The bones come first, since they resample the originPos values from which the next call
    // builds the waves and new lightning.
    UpdateBonePositions(origin, target);
    UpdateSegmentPositions(true);
    return true;
}

// Rebuilds the beam from its current settings and end positions, for example after numSegments
// changed. The bones must precede the nodes sampled from them, and nothing is drawn unless the
// beam is playing.
void FxLinkingEffect::RefreshMesh()
{
    if (!Ostrel::Application::IsPlaying() || !m_oriTrans || !m_targetTrans || !segmentData)
        return;
    UpdateBonePositions(m_oriTrans->Position(), m_targetTrans->Position());
    InitSegmentData();
    if (randomFreq > 0.0f)
        UpdateSegmentPositions(true);
    if (m_playing)
        RenderSegmentData();
}

void FxLinkingEffect::Configure(Ostrel::Component& component, const Ostrel::TemplateComponent& settings,
                                const Ostrel::TemplateContext& context)
{
    using Ostrel::TemplateComponents;
    // The cast is unchecked, so the caller must pass an FxLinkingEffect.
    auto& fx = static_cast<FxLinkingEffect&>(component);
    for (const auto& [key, value] : settings.properties)
    {
        if (key == "material")
            fx.material =
                static_cast<Ostrel::Material*>(context.AssetNamed(key, value, Ostrel::AssetKind::Material));
        else if (key == "numSegments")
        {
            fx.numSegments = TemplateComponents::ToInt(key, value);
            // Sampling divides by this number, so zero is refused. The upper limit bounds the node
            // list at 4097.
            if (fx.numSegments < 1 || fx.numSegments > 4096)
                throw std::invalid_argument("template setting numSegments outside 1..4096: " + value);
        }
        else if (key == "minChangingThreshold")
            fx.minChangingThreshold = TemplateComponents::ToFloat(key, value);
        else if (key == "m_duration")
            fx.m_duration = TemplateComponents::ToFloat(key, value);
        else if (key == "m_loop")
            fx.m_loop = TemplateComponents::ToBool(key, value);
        else if (key == "m_delayTime")
            fx.m_delayTime = TemplateComponents::ToFloat(key, value);
        else if (key == "randomFreq")
            fx.randomFreq = TemplateComponents::ToFloat(key, value);
        else if (key == "fadeSpeed")
            fx.fadeSpeed = TemplateComponents::ToFloat(key, value);
        else if (key == "reverseFadeIn")
            fx.reverseFadeIn = TemplateComponents::ToBool(key, value);
        else if (key == "reverseFadeOut")
            fx.reverseFadeOut = TemplateComponents::ToBool(key, value);
        else if (key == "fadeInTime")
            fx.fadeInTime = TemplateComponents::ToFloat(key, value);
        else if (key == "fadeOutTime")
            fx.fadeOutTime = TemplateComponents::ToFloat(key, value);
        else if (key == "useOriginDirection")
            fx.useOriginDirection = TemplateComponents::ToBool(key, value);
        else if (key == "m_headAttachObj")
            fx.m_headAttachObj = context.Object(key, value);
        else if (key == "m_tailAttachObj")
            fx.m_tailAttachObj = context.Object(key, value);
        else if (key == "waveSettings")
        {
            fx.waveSettings.clear();
            for (const auto& row : NumberRows(key, value, 3))
                fx.waveSettings.push_back({row[0], row[1], row[2]});
        }
        else if (key == "animSettings")
        {
            fx.animSettings.clear();
            // The columns are time, tiling x and y, then offset x and y. "0.5,2,1,0,0" means time
            // 0.5, tiling (2, 1) and no offset. The gradient is filled in further down.
            for (const auto& row : NumberRows(key, value, 5))
            {
                AnimationSetting setting;
                setting.time = row[0];
                setting.uvTiling = {row[1], row[2]};
                setting.uvOffset = {row[3], row[4]};
                fx.animSettings.push_back(std::move(setting));
            }
        }
        else
            throw std::invalid_argument("unknown FxLinkingEffect setting " + key);
    }
    for (const auto& [key, curve] : settings.curves)
    {
        if (key == "waveFactorCurve")
            fx.waveFactorCurve = curve;
        else if (key == "turbulenceFactorCurve")
            fx.turbulenceFactorCurve = curve;
        else if (key == "widthCurve")
            fx.widthCurve = curve;
        else
            throw std::invalid_argument("unknown FxLinkingEffect curve " + key);
    }
    // Must run after the properties, because a gradient key names an entry of animSettings by its
    // index. That index counts in the authored order, as Play sorts the settings later.
    for (const auto& [key, gradient] : settings.gradients)
    {
        const std::string prefix = "animGradient";
        // "animGradient1" belongs to the second setting. A key without the prefix gets the list's
        // size as its index, and a negative number turns into a huge one, so both fail the range
        // check below.
        const std::size_t index =
            key.starts_with(prefix)
                ? static_cast<std::size_t>(TemplateComponents::ToInt(key, key.substr(prefix.size())))
                : fx.animSettings.size();
        if (index >= fx.animSettings.size())
            throw std::invalid_argument("FxLinkingEffect gradient " + key + " names no animation setting");
        fx.animSettings[index].vertexColorGradient = GradientWrapper(gradient);
    }
    for (const auto& [key, points] : settings.pointLists)
    {
        if (key != "m_oriCtrlPoints")
            throw std::invalid_argument("unknown FxLinkingEffect point list " + key);
        if (points.size() < 2)
            throw std::invalid_argument("FxLinkingEffect needs at least two control points");
        fx.m_oriCtrlPoints = points;
    }
}
