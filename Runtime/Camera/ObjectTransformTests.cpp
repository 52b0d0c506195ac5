// Object transforms reach the device with their normal treatment and winding.

#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"

#include <gtest/gtest.h>

TEST_F(GLES20DeviceTest, ObjectTransformsSetNormalsAndWinding)
{
    struct Case
    {
        Vector3f scale;
        int transformType;
        NormalizationMode normalization;
        GLint frontFace;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0, NormalizationMode::None, GL_CW},
        {Vector3f(2, 2, 2), TransformType::UniformScale, NormalizationMode::Rescale, GL_CW},
        {Vector3f(1, 2, 1), TransformType::NonUniformScale, NormalizationMode::Normalize, GL_CW},
        {Vector3f(1, 2, 2), TransformType::NonUniformScale | TransformType::UniformScale, NormalizationMode::Normalize,
         GL_CW},
        {Vector3f(-1, 1, 1), TransformType::OddNegativeScale, NormalizationMode::None, GL_CCW},
        {Vector3f(-2, -2, -2), TransformType::OddNegativeScale | TransformType::UniformScale,
         NormalizationMode::Rescale, GL_CCW},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.transformType);
        Matrix4x4f matrix;
        matrix.SetScale(c.scale).SetPosition(Vector3f(4, 5, 6));
        SetupObjectTransform(matrix, c.transformType);
        EXPECT_TRUE(CompareApproximately(*m_Device->GetWorldMatrix(), matrix));
        EXPECT_EQ(m_Device->GetFixedFunctionState().normalization, c.normalization);
        GLint frontFace = 0;
        gGLES2.GetIntegerv(GL_FRONT_FACE, &frontFace);
        EXPECT_EQ(frontFace, c.frontFace);
    }
}
