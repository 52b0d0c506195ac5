/*
 * Declares the function table, an enumeration of its entries and the error-checking call macro,
 * built around two X-macro lists. Each list line carries a name, a return type and a parameter
 * list, and is expanded again wherever something is needed per entry: table members, enumerators,
 * name strings, loading and recording wrappers. A new entry point therefore takes one new line,
 * and the list it goes into decides whether a context without it can still load.
 * LoadGLES11Functions has to succeed before calls go through the table; FENRA_GLES1_CHK around
 * such a call reports its errors in builds without NDEBUG.
 */
#pragma once
// Every OpenGL ES 1.1 call of the engine goes through the one table below, gGLES1. The platform layer fills it
// from the context's procedure lookup; tests swap entries for recording wrappers (GLES11CallRecorder). The ES 1.1
// header declares prototypes for every entry point, so it is not included: the types and the enumerations both
// APIs share come from the ES 2.0 headers (without prototypes), the fixed-function enumerations from below.

#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "Runtime/Utilities/Log.h"

// [SECTION] Fixed-function enumerations (the ES 1.1 values)

#define FENRA_GLES11_ENUM(name, value) constexpr GLenum name = value;
namespace GLES11
{
    // This line expands to constexpr GLenum kAlphaTest = 0x0BC0, a typed constant inside the
    // namespace, so it cannot clash with the GL_ macros of the ES 2.0 headers. Lights follow the
    // GL rule of base plus index: light 3 is kLight0 + 3 = 0x4003. Take care with the matrix
    // names: kModelView, kProjection and kTextureMatrix are modes for glMatrixMode, whereas
    // kModelViewMatrix and kTextureMatrixValue are queries for glGetFloatv; one in place of the
    // other gives GL_INVALID_ENUM and leaves the matrix mode as it was.
    FENRA_GLES11_ENUM(kAlphaTest, 0x0BC0)
    FENRA_GLES11_ENUM(kLighting, 0x0B50)
    FENRA_GLES11_ENUM(kLight0, 0x4000)
    FENRA_GLES11_ENUM(kNormalize, 0x0BA1)
    FENRA_GLES11_ENUM(kRescaleNormal, 0x803A)
    FENRA_GLES11_ENUM(kColorMaterial, 0x0B57)
    FENRA_GLES11_ENUM(kFog, 0x0B60)
    FENRA_GLES11_ENUM(kFogDensity, 0x0B62)
    FENRA_GLES11_ENUM(kFogStart, 0x0B63)
    FENRA_GLES11_ENUM(kFogEnd, 0x0B64)
    FENRA_GLES11_ENUM(kFogMode, 0x0B65)
    FENRA_GLES11_ENUM(kFogColor, 0x0B66)
    FENRA_GLES11_ENUM(kFogHint, 0x0C54)
    FENRA_GLES11_ENUM(kExp, 0x0800)
    FENRA_GLES11_ENUM(kExp2, 0x0801)
    FENRA_GLES11_ENUM(kLightModelTwoSide, 0x0B52)
    FENRA_GLES11_ENUM(kLightModelAmbient, 0x0B53)
    FENRA_GLES11_ENUM(kAmbient, 0x1200)
    FENRA_GLES11_ENUM(kDiffuse, 0x1201)
    FENRA_GLES11_ENUM(kSpecular, 0x1202)
    FENRA_GLES11_ENUM(kPosition, 0x1203)
    FENRA_GLES11_ENUM(kSpotDirection, 0x1204)
    FENRA_GLES11_ENUM(kSpotExponent, 0x1205)
    FENRA_GLES11_ENUM(kSpotCutoff, 0x1206)
    FENRA_GLES11_ENUM(kConstantAttenuation, 0x1207)
    FENRA_GLES11_ENUM(kQuadraticAttenuation, 0x1209)
    FENRA_GLES11_ENUM(kEmission, 0x1600)
    FENRA_GLES11_ENUM(kShininess, 0x1601)
    FENRA_GLES11_ENUM(kAmbientAndDiffuse, 0x1602)
    FENRA_GLES11_ENUM(kModelView, 0x1700)
    FENRA_GLES11_ENUM(kProjection, 0x1701)
    FENRA_GLES11_ENUM(kTextureMatrix, 0x1702)
    FENRA_GLES11_ENUM(kModelViewMatrix, 0x0BA6)
    FENRA_GLES11_ENUM(kTextureMatrixValue, 0x0BA8)
    FENRA_GLES11_ENUM(kVertexArray, 0x8074)
    FENRA_GLES11_ENUM(kNormalArray, 0x8075)
    FENRA_GLES11_ENUM(kColorArray, 0x8076)
    FENRA_GLES11_ENUM(kTextureCoordArray, 0x8078)
    FENRA_GLES11_ENUM(kTextureEnv, 0x2300)
    FENRA_GLES11_ENUM(kTextureEnvMode, 0x2200)
    FENRA_GLES11_ENUM(kTextureEnvColor, 0x2201)
    FENRA_GLES11_ENUM(kModulate, 0x2100)
    FENRA_GLES11_ENUM(kAdd, 0x0104)
    FENRA_GLES11_ENUM(kCombine, 0x8570)
    FENRA_GLES11_ENUM(kCombineRGB, 0x8571)
    FENRA_GLES11_ENUM(kCombineAlpha, 0x8572)
    FENRA_GLES11_ENUM(kRGBScale, 0x8573)
    FENRA_GLES11_ENUM(kAddSigned, 0x8574)
    FENRA_GLES11_ENUM(kInterpolate, 0x8575)
    FENRA_GLES11_ENUM(kConstant, 0x8576)
    FENRA_GLES11_ENUM(kPrimaryColor, 0x8577)
    FENRA_GLES11_ENUM(kPrevious, 0x8578)
    FENRA_GLES11_ENUM(kSubtract, 0x84E7)
    FENRA_GLES11_ENUM(kSrc0RGB, 0x8580)
    FENRA_GLES11_ENUM(kSrc0Alpha, 0x8588)
    FENRA_GLES11_ENUM(kOperand0RGB, 0x8590)
    FENRA_GLES11_ENUM(kOperand0Alpha, 0x8598)
    FENRA_GLES11_ENUM(kAlphaScale, 0x0D1C)
    FENRA_GLES11_ENUM(kDot3RGB, 0x86AE)
    FENRA_GLES11_ENUM(kDot3RGBA, 0x86AF)
    FENRA_GLES11_ENUM(kMaxLights, 0x0D31)
    FENRA_GLES11_ENUM(kMaxTextureUnits, 0x84E2)
    FENRA_GLES11_ENUM(kTextureFilterControl, 0x8500)
    FENRA_GLES11_ENUM(kTextureLodBias, 0x8501)
    FENRA_GLES11_ENUM(kGenerateMipmapHint, 0x8192)
} // namespace GLES11
#undef FENRA_GLES11_ENUM

// clang-format off
// X(Name, return type, parameter list): core entry points, all required.
#define FENRA_GLES11_CORE_FUNCTIONS(X)                                                                     \
    X(ActiveTexture, void, (GLenum))                                                                       \
    X(AlphaFunc, void, (GLenum, GLfloat))                                                                  \
    X(BindBuffer, void, (GLenum, GLuint))                                                                  \
    X(BindTexture, void, (GLenum, GLuint))                                                                 \
    X(BlendFunc, void, (GLenum, GLenum))                                                                   \
    X(BufferData, void, (GLenum, GLsizeiptr, const void*, GLenum))                                         \
    X(Clear, void, (GLbitfield))                                                                           \
    X(ClearColor, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                              \
    X(ClearDepthf, void, (GLfloat))                                                                        \
    X(ClearStencil, void, (GLint))                                                                         \
    X(ClientActiveTexture, void, (GLenum))                                                                 \
    X(Color4f, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                                 \
    X(ColorMask, void, (GLboolean, GLboolean, GLboolean, GLboolean))                                       \
    X(ColorPointer, void, (GLint, GLenum, GLsizei, const void*))                                           \
    X(CompressedTexImage2D, void, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*))  \
    X(CopyTexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))              \
    X(CullFace, void, (GLenum))                                                                            \
    X(DeleteBuffers, void, (GLsizei, const GLuint*))                                                       \
    X(DeleteTextures, void, (GLsizei, const GLuint*))                                                      \
    X(DepthFunc, void, (GLenum))                                                                           \
    X(DepthMask, void, (GLboolean))                                                                        \
    X(Disable, void, (GLenum))                                                                             \
    X(DisableClientState, void, (GLenum))                                                                  \
    X(DrawArrays, void, (GLenum, GLint, GLsizei))                                                          \
    X(DrawElements, void, (GLenum, GLsizei, GLenum, const void*))                                          \
    X(Enable, void, (GLenum))                                                                              \
    X(EnableClientState, void, (GLenum))                                                                   \
    X(Finish, void, ())                                                                                    \
    X(Flush, void, ())                                                                                     \
    X(Fogf, void, (GLenum, GLfloat))                                                                       \
    X(Fogfv, void, (GLenum, const GLfloat*))                                                               \
    X(FrontFace, void, (GLenum))                                                                           \
    X(GenBuffers, void, (GLsizei, GLuint*))                                                                \
    X(GenTextures, void, (GLsizei, GLuint*))                                                               \
    X(GetError, GLenum, ())                                                                                \
    X(GetFloatv, void, (GLenum, GLfloat*))                                                                 \
    X(GetIntegerv, void, (GLenum, GLint*))                                                                 \
    X(GetString, const GLubyte*, (GLenum))                                                                 \
    X(Hint, void, (GLenum, GLenum))                                                                        \
    X(IsTexture, GLboolean, (GLuint))                                                                      \
    X(LightModelf, void, (GLenum, GLfloat))                                                                \
    X(LightModelfv, void, (GLenum, const GLfloat*))                                                        \
    X(Lightf, void, (GLenum, GLenum, GLfloat))                                                             \
    X(Lightfv, void, (GLenum, GLenum, const GLfloat*))                                                     \
    X(LoadIdentity, void, ())                                                                              \
    X(LoadMatrixf, void, (const GLfloat*))                                                                 \
    X(Materialf, void, (GLenum, GLenum, GLfloat))                                                          \
    X(Materialfv, void, (GLenum, GLenum, const GLfloat*))                                                  \
    X(MatrixMode, void, (GLenum))                                                                          \
    X(NormalPointer, void, (GLenum, GLsizei, const void*))                                                 \
    X(PixelStorei, void, (GLenum, GLint))                                                                  \
    X(PolygonOffset, void, (GLfloat, GLfloat))                                                             \
    X(ReadPixels, void, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                           \
    X(Scissor, void, (GLint, GLint, GLsizei, GLsizei))                                                     \
    X(StencilFunc, void, (GLenum, GLint, GLuint))                                                          \
    X(StencilMask, void, (GLuint))                                                                         \
    X(StencilOp, void, (GLenum, GLenum, GLenum))                                                           \
    X(TexCoordPointer, void, (GLint, GLenum, GLsizei, const void*))                                        \
    X(TexEnvf, void, (GLenum, GLenum, GLfloat))                                                            \
    X(TexEnvfv, void, (GLenum, GLenum, const GLfloat*))                                                    \
    X(TexEnvi, void, (GLenum, GLenum, GLint))                                                              \
    X(TexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))      \
    X(TexParameterf, void, (GLenum, GLenum, GLfloat))                                                      \
    X(TexParameteri, void, (GLenum, GLenum, GLint))                                                        \
    X(TexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))   \
    X(VertexPointer, void, (GLint, GLenum, GLsizei, const void*))                                          \
    X(Viewport, void, (GLint, GLint, GLsizei, GLsizei))

// X(Name, return type, parameter list): extension entry points; null when the context lacks them. The framebuffer
// objects of ES 1.1 are an extension with the same calls as ES 2.0's core ones.
#define FENRA_GLES11_EXTENSION_FUNCTIONS(X)                                                                \
    X(BindFramebufferOES, void, (GLenum, GLuint))                                                          \
    X(BindRenderbufferOES, void, (GLenum, GLuint))                                                         \
    X(CheckFramebufferStatusOES, GLenum, (GLenum))                                                         \
    X(DeleteFramebuffersOES, void, (GLsizei, const GLuint*))                                               \
    X(DeleteRenderbuffersOES, void, (GLsizei, const GLuint*))                                              \
    X(FramebufferRenderbufferOES, void, (GLenum, GLenum, GLenum, GLuint))                                  \
    X(FramebufferTexture2DOES, void, (GLenum, GLenum, GLenum, GLuint, GLint))                              \
    X(GenFramebuffersOES, void, (GLsizei, GLuint*))                                                        \
    X(GenRenderbuffersOES, void, (GLsizei, GLuint*))                                                       \
    X(GenerateMipmapOES, void, (GLenum))                                                                   \
    X(GetRenderbufferParameterivOES, void, (GLenum, GLenum, GLint*))                                       \
    X(RenderbufferStorageOES, void, (GLenum, GLenum, GLsizei, GLsizei))                                    \
    X(BindVertexArrayOES, void, (GLuint))                                                                  \
    X(DeleteVertexArraysOES, void, (GLsizei, const GLuint*))                                               \
    X(GenVertexArraysOES, void, (GLsizei, GLuint*))
// clang-format on

struct GLES11Functions
{
// For Clear this gives void(GL_APIENTRY* Clear)(GLbitfield) = nullptr. GL_APIENTRY has to stay in
// the type, because on platforms where the driver has its own calling convention a plain pointer
// would call it wrongly. The null default makes a freshly constructed table empty, which
// UnloadGLES11Functions uses to clear gGLES1 and the loader to start from nothing. Holding nothing
// but pointers, the struct is copied by plain assignment, and the call recorder saves and restores
// the whole table that way. An extension member may be null after a successful load, so test it
// before calling it.
#define FENRA_GLES11_DECLARE(name, result, parameters) result(GL_APIENTRY* name) parameters = nullptr;
    FENRA_GLES11_CORE_FUNCTIONS(FENRA_GLES11_DECLARE)
    FENRA_GLES11_EXTENSION_FUNCTIONS(FENRA_GLES11_DECLARE)
#undef FENRA_GLES11_DECLARE
};

/// Identifies one table entry, in table order; used by the call recorder.
enum class GLES11Function : int
{
// The name is all that is needed here, so the ellipsis swallows the return type and the parameter
// list. Commas within a parameter list do no harm, as its parentheses make it a single macro
// argument. The enumeration is scoped because bare names such as Clear, Flush or Count would
// otherwise land in the global namespace of each includer.
#define FENRA_GLES11_ENUMERATE(name, ...) name,
    // The order of the two expansions has to match s_GLES11FunctionNames, which
    // GetGLES11FunctionName indexes with the enumerator. The 67 core entries take 0 to 66, so
    // ActiveTexture is 0 and Clear is 6; the 15 extensions follow from BindFramebufferOES at 67,
    // and Count is 82. A static_assert compares the number of names with Count, yet it cannot
    // notice a different order. Inserting a line renumbers the entries after it, so the values
    // hold within one build and do not suit saved data.
    FENRA_GLES11_CORE_FUNCTIONS(FENRA_GLES11_ENUMERATE) FENRA_GLES11_EXTENSION_FUNCTIONS(FENRA_GLES11_ENUMERATE)
#undef FENRA_GLES11_ENUMERATE
        Count
};

/// "glClear" for GLES11Function::Clear.
const char* GetGLES11FunctionName(GLES11Function function);

/// The table the ES 1.1 device calls through.
extern GLES11Functions gGLES1;

using GLES11ProcLookup = void* (*)(const char* name);

/// Fills gGLES1 through the context's lookup. Fails (and leaves the table empty) when a core entry point is
/// missing; the names of the missing ones are logged.
bool LoadGLES11Functions(GLES11ProcLookup lookup);
// Replaces the table with an empty one and makes no GL call, so objects in the context are left
// alone. From then on a call through gGLES1 goes through a null pointer until the next successful
// load. LoadGLES11Functions begins with this step, so a reload needs no separate unload. End a
// live GLES11CallRecorder first: its destructor writes its saved table back and would fill gGLES1
// again with the old pointers.
void UnloadGLES11Functions();
// True from a successful load until an unload or a failed load, which has already emptied the
// table. It speaks for the core entries and tells nothing about the extensions, whose pointers
// have to be tested one by one. The answer comes from a separate flag, so entries written into
// gGLES1 directly do not change it.
bool AreGLES11FunctionsLoaded();

/// As ReportGLES20Errors, through the ES 1.1 table.
void ReportGLES11Errors(const char* file, int line);

#ifdef NDEBUG
// With NDEBUG the call stands alone, without the glGetError after it, which can force the driver
// to wait for queued work. The parentheses keep it an expression with a value, whereas the other
// form is a statement. Code that uses the result, such as an assignment from
// FENRA_GLES1_CHK(gGLES1.GetString(name)), would thus compile here and fail in a debug build; call
// the table directly in such places.
#define FENRA_GLES1_CHK(call) (call)
#else
// The do and while (0) make the block a single statement that takes the closing semicolon, so it
// works as the unbraced branch of an if with an else. GL keeps an error flag until glGetError
// reads it, so an error left by an earlier unchecked call is reported at this place too; when a
// report does not fit the call, look at the calls before it. __LINE__ expands where the macro is
// used, which makes the report name the caller's line. The leading :: picks the global function
// even inside a namespace that has one of the same name.
#define FENRA_GLES1_CHK(call)                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        (call);                                                                                                        \
        ::ReportGLES11Errors(FENRA_SOURCE_PATH, __LINE__);                                                             \
    } while (0)
#endif
