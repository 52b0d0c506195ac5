// Diffuse lighting of a normal-mapped surface. A flat normal map lights it exactly as "Diffuse".
Shader "Bumped Diffuse" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_MainTex ("Base (RGB)", 2D) = "white" {}
		_BumpMap ("Normal map", 2D) = "bump" {}
	}
	// Per-pixel lighting for the programmable device: the main light and the harmonics in the base pass, each
	// further pixel light added by the second.
	SubShader {
		Tags { "RenderType" = "Opaque" }
		LOD 200
		Pass {
			Name "FORWARD"
			Tags { "LightMode" = "ForwardBase" }
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesTANGENT;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
uniform vec4 fenra_SHAr;
uniform vec4 fenra_SHAg;
uniform vec4 fenra_SHAb;
uniform vec4 fenra_SHBr;
uniform vec4 fenra_SHBg;
uniform vec4 fenra_SHBb;
uniform vec4 fenra_SHC;
varying mediump vec4 xlv_UV;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_TANGENT;
varying mediump vec3 xlv_BINORMAL;
varying lowp vec3 xlv_AMBIENT;
void main() {
  vec4 world = _Object2World * _glesVertex;
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  xlv_WORLD = world.xyz;
  xlv_NORMAL = n;
  xlv_UV = vec4(_glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw, vec2(0.0));
  // Meshes without tangents get one across the normal, so a normal map still tilts the surface.
  vec3 t = _glesTANGENT.xyz;
  float handedness = _glesTANGENT.w < 0.0 ? -1.0 : 1.0;
  if (dot(t, t) < 1e-6)
    t = cross(_glesNormal, abs(_glesNormal.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0));
  xlv_TANGENT = normalize(mat3(_Object2World) * t);
  xlv_BINORMAL = cross(n, xlv_TANGENT) * handedness;
  // Ambient and the lights folded into the harmonics.
  vec4 n1 = vec4(n, 1.0);
  vec3 sh = vec3(dot(fenra_SHAr, n1), dot(fenra_SHAg, n1), dot(fenra_SHAb, n1));
  vec4 nn = n.xyzz * n.yzzx;
  sh += vec3(dot(fenra_SHBr, nn), dot(fenra_SHBg, nn), dot(fenra_SHBb, nn));
  sh += fenra_SHC.rgb * (n.x * n.x - n.y * n.y);
  xlv_AMBIENT = max(sh, vec3(0.0));
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform sampler2D _BumpMap;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform mediump vec3 _WorldSpaceCameraPos;
varying mediump vec4 xlv_UV;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_TANGENT;
varying mediump vec3 xlv_BINORMAL;
varying lowp vec3 xlv_AMBIENT;
void main() {
  mediump vec3 view = normalize(_WorldSpaceCameraPos - xlv_WORLD);
  mediump vec2 uv = xlv_UV.xy;
  lowp vec4 albedo = texture2D(_MainTex, uv) * _Color;
  mediump vec3 bumped = texture2D(_BumpMap, uv).xyz * 2.0 - 1.0;
  mediump vec3 n = normalize(xlv_TANGENT * bumped.x + xlv_BINORMAL * bumped.y + xlv_NORMAL * bumped.z);
  mediump vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  lowp float attenuation = 1.0;
  mediump vec3 l = normalize(toLight);
  mediump float diffuse = max(0.0, dot(n, l));
  lowp vec3 light = _LightColor0.rgb * (attenuation * 2.0);
  lowp vec3 colour = albedo.rgb * light * diffuse;
  colour += albedo.rgb * xlv_AMBIENT;
  gl_FragColor = vec4(colour, 1.0);
}
#endif
"
				}
			}
		}
		Pass {
			Name "FORWARDADD"
			Tags { "LightMode" = "ForwardAdd" }
			ZWrite Off
			Blend One One
			Fog { Color (0,0,0,0) }
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesTANGENT;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
varying mediump vec4 xlv_UV;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_TANGENT;
varying mediump vec3 xlv_BINORMAL;
void main() {
  vec4 world = _Object2World * _glesVertex;
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  xlv_WORLD = world.xyz;
  xlv_NORMAL = n;
  xlv_UV = vec4(_glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw, vec2(0.0));
  // Meshes without tangents get one across the normal, so a normal map still tilts the surface.
  vec3 t = _glesTANGENT.xyz;
  float handedness = _glesTANGENT.w < 0.0 ? -1.0 : 1.0;
  if (dot(t, t) < 1e-6)
    t = cross(_glesNormal, abs(_glesNormal.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0));
  xlv_TANGENT = normalize(mat3(_Object2World) * t);
  xlv_BINORMAL = cross(n, xlv_TANGENT) * handedness;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform sampler2D _BumpMap;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform mediump vec3 _WorldSpaceCameraPos;
uniform sampler2D _LightTexture0;
uniform mediump mat4 _LightMatrix0;
varying mediump vec4 xlv_UV;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_TANGENT;
varying mediump vec3 xlv_BINORMAL;
void main() {
  mediump vec3 view = normalize(_WorldSpaceCameraPos - xlv_WORLD);
  mediump vec2 uv = xlv_UV.xy;
  lowp vec4 albedo = texture2D(_MainTex, uv) * _Color;
  mediump vec3 bumped = texture2D(_BumpMap, uv).xyz * 2.0 - 1.0;
  mediump vec3 n = normalize(xlv_TANGENT * bumped.x + xlv_BINORMAL * bumped.y + xlv_NORMAL * bumped.z);
  mediump vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  mediump vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xyz;
  mediump float squared = dot(lightCoord, lightCoord);
  lowp float attenuation = _WorldSpaceLightPos0.w == 0.0 ? 1.0 : texture2D(_LightTexture0, vec2(squared, squared)).a;
  mediump vec3 l = normalize(toLight);
  mediump float diffuse = max(0.0, dot(n, l));
  lowp vec3 light = _LightColor0.rgb * (attenuation * 2.0);
  lowp vec3 colour = albedo.rgb * light * diffuse;
  gl_FragColor = vec4(colour, 1.0);
}
#endif
"
				}
			}
		}
	}
	// Fixed function: the device's vertex lighting.
	SubShader {
		Tags { "RenderType" = "Opaque" }
		LOD 100
		Pass {
			Tags { "LightMode" = "Vertex" }
			Material { Diffuse [_Color] Ambient [_Color] }
			Lighting On
			SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary }
		}
	}
	Fallback "Diffuse"
}
