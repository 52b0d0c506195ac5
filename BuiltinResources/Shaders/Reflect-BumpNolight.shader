// The texture times the colour with the cube map reflected off the normal-mapped surface, as strong as the
// texture's alpha times the reflection colour; no lighting.
Shader "Reflective/Bumped Unlit" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_ReflectColor ("Reflection Color", Color) = (1,1,1,0.5)
		_MainTex ("Base (RGB), reflection strength (A)", 2D) = "white" {}
		_Cube ("Reflected cube map", Cube) = "" { TexGen CubeReflect }
		_BumpMap ("Normal map", 2D) = "bump" {}
	}
	SubShader {
		Tags { "RenderType" = "Opaque" }
		LOD 250
		Pass {
			Name "BASE"
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesTANGENT;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
uniform vec3 _WorldSpaceCameraPos;
varying mediump vec2 xlv_UV;
varying mediump vec3 xlv_VIEW;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_TANGENT;
varying mediump vec3 xlv_BINORMAL;
void main() {
  vec4 world = _Object2World * _glesVertex;
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  vec3 t = _glesTANGENT.xyz;
  if (dot(t, t) < 1e-6)
    t = cross(_glesNormal, abs(_glesNormal.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0));
  xlv_TANGENT = normalize(mat3(_Object2World) * t);
  xlv_BINORMAL = cross(n, xlv_TANGENT) * (_glesTANGENT.w < 0.0 ? -1.0 : 1.0);
  xlv_NORMAL = n;
  xlv_VIEW = world.xyz - _WorldSpaceCameraPos;
  xlv_UV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _BumpMap;
uniform samplerCube _Cube;
uniform lowp vec4 _Color;
uniform lowp vec4 _ReflectColor;
varying mediump vec2 xlv_UV;
varying mediump vec3 xlv_VIEW;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_TANGENT;
varying mediump vec3 xlv_BINORMAL;
void main() {
  lowp vec4 texel = texture2D(_MainTex, xlv_UV);
  mediump vec3 bumped = texture2D(_BumpMap, xlv_UV).xyz * 2.0 - 1.0;
  mediump vec3 n = normalize(xlv_TANGENT * bumped.x + xlv_BINORMAL * bumped.y + xlv_NORMAL * bumped.z);
  lowp vec3 reflection = textureCube(_Cube, reflect(xlv_VIEW, n)).rgb * _ReflectColor.rgb;
  gl_FragColor = vec4(texel.rgb * _Color.rgb + reflection * texel.a, 1.0);
}
#endif
"
				}
			}
		}
	}
	// Fixed function: the reflection without the normal map.
	SubShader {
		Tags { "RenderType" = "Opaque" }
		Pass {
			Name "BASE"
			SetTexture [_MainTex] { constantColor [_Color] combine texture * constant }
			SetTexture [_Cube] { constantColor [_ReflectColor] combine texture * constant + previous }
		}
	}
	Fallback "Reflective/VertexLit"
}
