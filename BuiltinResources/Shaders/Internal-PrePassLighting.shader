// One light of the deferred lighting path, accumulated from the normals buffer. Drawn by the deferred
// path, which this engine does not have yet.
Shader "Hidden/Internal-PrePassLighting" {
	SubShader {
		Tags { "RenderType" = "Opaque" }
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
uniform sampler2D _CameraNormalsTexture;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
varying mediump vec2 xlv_UV;
void main() {
  // The light on the surface the normals buffer holds: diffuse in colour, a highlight in alpha.
  lowp vec4 normals = texture2D(_CameraNormalsTexture, xlv_UV);
  mediump vec3 n = normalize(normals.xyz * 2.0 - 1.0);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  gl_FragColor = vec4(_LightColor0.rgb * diffuse, pow(diffuse, normals.a * 128.0 + 1.0));
}
#endif
"
				}
			}
		}
	}
	Fallback Off
}
