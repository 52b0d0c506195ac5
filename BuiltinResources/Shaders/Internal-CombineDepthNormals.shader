// Joins the camera's depth texture and the deferred path's normals into one depth-and-normals image. Drawn
// by the deferred path, which this engine does not have yet.
Shader "Hidden/Internal-CombineDepthNormals" {
	SubShader {
		Pass {
			ZTest Always Cull Off ZWrite Off
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_UV;
void main() {
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
varying mediump vec2 xlv_UV;
void main() {
  // The depth and normals textures as one depth-and-normals image.
  mediump vec3 n = texture2D(_CameraNormalsTexture, xlv_UV).xyz * 2.0 - 1.0;
  mediump vec2 enc = n.xy * 0.5 + 0.5;
  mediump float depth = texture2D(_CameraDepthTexture, xlv_UV).r;
  mediump vec2 d = fract(vec2(1.0, 255.0) * min(depth, 0.999));
  d.x -= d.y / 255.0;
  gl_FragColor = vec4(enc, d);
}
#endif
"
				}
			}
		}
	}
	Fallback Off
}
