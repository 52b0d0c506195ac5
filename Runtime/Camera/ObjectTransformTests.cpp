// Object transforms reach the device with their normal treatment and winding.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

namespace
{
    // Reads the winding back through the GL entry points rather than from the device's own state,
    // so the tests see what was really set.
    GLint FrontFace()
    {
        GLint frontFace = 0;
        gGLES2.GetIntegerv(GL_FRONT_FACE, &frontFace);
        return frontFace;
    }
} // namespace

TEST_F(GLES20DeviceTest, ObjectTransformsSetNormalsAndWinding)
{
    struct Case
    {
        Vector3f scale;
        int transformType;
        NormalizationMode normalization;
        GLint frontFace;
    };
    // The type bits are passed in by hand here and nothing derives them from the scale. The fourth
    // row sets both scale bits to show that non-uniform wins, and the fifth sets only the mirror
    // bit, which flips the winding but leaves normals alone.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0, NormalizationMode::None, GL_CW},
        {Vector3f(2, 2, 2), TransformType::kUniformScale, NormalizationMode::Rescale, GL_CW},
        {Vector3f(1, 2, 1), TransformType::kNonUniformScale, NormalizationMode::Normalize, GL_CW},
        {Vector3f(1, 2, 2), TransformType::kNonUniformScale | TransformType::kUniformScale,
         NormalizationMode::Normalize, GL_CW},
        {Vector3f(-1, 1, 1), TransformType::kOddNegativeScale, NormalizationMode::None, GL_CCW},
        {Vector3f(-2, -2, -2), TransformType::kOddNegativeScale | TransformType::kUniformScale,
         NormalizationMode::Rescale, GL_CCW},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.transformType);
        Matrix4x4f matrix;
        // The translation makes the comparison cover the position as well as the scale.
        matrix.SetScale(c.scale).SetPosition(Vector3f(4, 5, 6));
        SetupObjectTransform(matrix, c.transformType);
        EXPECT_TRUE(CompareApproximately(*m_Device->GetWorldMatrix(), matrix));
        EXPECT_EQ(m_Device->GetFixedFunctionState().normalization, c.normalization);
        EXPECT_EQ(FrontFace(), c.frontFace);
    }
}

TEST_F(GLES20DeviceTest, TransformsSetUpTheirRendererMatrixAndType)
{
    // The class registry has to be running before objects are created by class id.
    ObjectTest::StartClassRegistry();
    Fenra::GameObject* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    gameObject->Reset();
    gameObject->Activate();
    auto* transform = static_cast<Transform*>(::AddComponent(*gameObject, Transform::kClassID));

    struct Case
    {
        Vector3f scale;
        NormalizationMode normalization;
        GLint frontFace;
        // Picks the matrix to expect: the full local-to-world matrix when true, the one without
        // scale when false.
        bool matrixKeepsScale;
    };
    // A non-uniform (or mirrored) scale is left out of the matrix the renderer gets; its normals are normalized.
    const Case cases[] = {
        {Vector3f(2, 2, 2), NormalizationMode::Rescale, GL_CW, true},
        {Vector3f(1, 2, 1), NormalizationMode::Normalize, GL_CW, false},
        {Vector3f(-1, 1, 1), NormalizationMode::Normalize, GL_CCW, false},
        {Vector3f(1, 1, 1), NormalizationMode::None, GL_CW, true},
    };
    // The type bits now come from the transform itself. A scale of (-1, 1, 1) therefore expects
    // Normalize, where the mirror bit alone gave None in the test above: the transform reports
    // such a scale as non-uniform too.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.scale.x << ", " << c.scale.y << ", " << c.scale.z);
        // One transform serves all cases, so each pass replaces the scale left by the one before.
        transform->SetLocalTRS(Vector3f(4, 5, 6), Quaternionf::identity, c.scale);
        SetupObjectTransformFromTransform(*transform);
        const Matrix4x4f expected =
            c.matrixKeepsScale ? transform->GetLocalToWorldMatrix() : transform->GetLocalToWorldMatrixNoScale();
        EXPECT_TRUE(CompareApproximately(*m_Device->GetWorldMatrix(), expected));
        EXPECT_EQ(m_Device->GetFixedFunctionState().normalization, c.normalization);
        EXPECT_EQ(FrontFace(), c.frontFace);
    }
    // The component goes first, while the game object it belongs to still exists.
    DestroyObjectImmediate(transform);
    DestroyObjectImmediate(gameObject);
}
