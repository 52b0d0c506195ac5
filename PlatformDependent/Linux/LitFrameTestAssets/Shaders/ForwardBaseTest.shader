// The base pass of the forward loop at its simplest: albedo times (main light colour times N.L plus the
// harmonics' constant term), per vertex.
Shader "Test/Forward Base" {
	Properties {
		_Color ("Albedo", Color) = (1,1,1,1)
	}
	SubShader {
		Pass {
			Tags { "LightMode" = "ForwardBase" }
			Program "vp" {
				SubProgram {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 fenra_SHAr;
uniform vec4 fenra_SHAg;
uniform vec4 fenra_SHAb;
uniform vec4 _Color;
varying lowp vec4 xlv_COLOR;
void main() {
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  vec3 sh = vec3(fenra_SHAr.w, fenra_SHAg.w, fenra_SHAb.w);
  xlv_COLOR = vec4(_Color.rgb * (_LightColor0.rgb * d + sh), 1.0);
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
				}
			}
		}
	}
}
