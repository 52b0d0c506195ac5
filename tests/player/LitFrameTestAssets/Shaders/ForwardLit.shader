// The forward loop's lighting at its simplest. The base pass: albedo times (main light colour times N.L plus the
// harmonics' constant term), per vertex. The additive pass: albedo times the pixel light's colour times N.L times
// the attenuation read from the light texture at the squared light-space distance, per pixel.
Shader "Test/Forward Lit" {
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
		Pass {
			Tags { "LightMode" = "ForwardAdd" }
			Blend One One
			ZWrite Off
			Program "vp" {
				SubProgram {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform mat4 _LightMatrix0;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_LIGHTCOORD;
void main() {
  vec4 world = _Object2World * _glesVertex;
  xlv_WORLD = world.xyz;
  xlv_NORMAL = mat3(_Object2World) * _glesNormal;
  xlv_LIGHTCOORD = (_LightMatrix0 * world).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _LightTexture0;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 _Color;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_LIGHTCOORD;
void main() {
  mediump vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w);
  mediump float ndotl = max(0.0, dot(normalize(xlv_NORMAL), l));
  mediump float d = dot(xlv_LIGHTCOORD, xlv_LIGHTCOORD);
  lowp float attenuation = texture2D(_LightTexture0, vec2(d, d)).a;
  gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * ndotl * attenuation, 1.0);
}
#endif
"
				}
			}
		}
	}
}
