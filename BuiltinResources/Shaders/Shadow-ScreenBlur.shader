// Softens the screen-space shadow image: each pixel the average of four diagonal neighbours. Drawn by the
// shadow collection, which this engine does not do yet.
Shader "Hidden/Shadow-ScreenBlur" {
	Properties {
		_MainTex ("Base", 2D) = "white" {}
	}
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
uniform sampler2D _MainTex;
uniform mediump vec4 _MainTex_TexelSize;
varying mediump vec2 xlv_UV;
void main() {
  // Four taps a texel apart diagonally, averaged.
  mediump vec2 d = _MainTex_TexelSize.xy;
  lowp vec4 sum = texture2D(_MainTex, xlv_UV + vec2(d.x, d.y)) + texture2D(_MainTex, xlv_UV + vec2(-d.x, d.y));
  sum += texture2D(_MainTex, xlv_UV + vec2(d.x, -d.y)) + texture2D(_MainTex, xlv_UV + vec2(-d.x, -d.y));
  gl_FragColor = sum * 0.25;
}
#endif
"
				}
			}
		}
	}
	Fallback Off
}
