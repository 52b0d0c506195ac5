// Collects a light's shadow map into screen space for the deferred lighting path, which this engine does
// not have yet.
Shader "Hidden/Internal-PrePassCollectShadows" {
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
uniform sampler2D _ShadowMapTexture;
uniform lowp vec4 _LightShadowData;
varying mediump vec2 xlv_UV;
void main() {
  // The shadow map's value as the shadow's strength: the light's shadow data lightens it.
  lowp float shadow = texture2D(_ShadowMapTexture, xlv_UV).r;
  gl_FragColor = vec4(max(shadow, _LightShadowData.r));
}
#endif
"
				}
			}
		}
	}
	Fallback Off
}
