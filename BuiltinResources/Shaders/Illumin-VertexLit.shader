// "VertexLit" that also glows: the illumination texture's alpha adds the lit colour without any light.
Shader "Self-Illumin/VertexLit" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_SpecColor ("Specular Color", Color) = (0.5,0.5,0.5,1)
		_Shininess ("Shininess", Range (0.01, 1)) = 0.078125
		_Emission ("Emissive Color", Color) = (0,0,0,0)
		_MainTex ("Base (RGB), gloss (A)", 2D) = "white" {}
		_Illum ("Illumination (A)", 2D) = "white" {}
	}
	// Per-pixel lighting for the programmable device: the main light and the harmonics in the base pass, each
	// Per-vertex lighting for the programmable device: the main light, four vertex lights and the harmonics.
	SubShader {
		Tags { "RenderType" = "Opaque" }
		LOD 100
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
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec3 _WorldSpaceCameraPos;
uniform vec4 fenra_4LightPosX0;
uniform vec4 fenra_4LightPosY0;
uniform vec4 fenra_4LightPosZ0;
uniform vec4 fenra_4LightAtten0;
uniform vec4 fenra_LightColor0;
uniform vec4 fenra_LightColor1;
uniform vec4 fenra_LightColor2;
uniform vec4 fenra_LightColor3;
uniform vec4 fenra_SHAr;
uniform vec4 fenra_SHAg;
uniform vec4 fenra_SHAb;
uniform vec4 _Color;
uniform vec4 _Emission;
uniform vec4 _SpecColor;
uniform float _Shininess;
varying mediump vec2 xlv_UV;
varying lowp vec4 xlv_TINT;
varying lowp vec3 xlv_DIFFUSE;
varying lowp vec3 xlv_SPECULAR;
void main() {
  vec4 world = _Object2World * _glesVertex;
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  vec3 view = normalize(_WorldSpaceCameraPos - world.xyz);
  vec4 n1 = vec4(n, 1.0);
  vec3 diffuse = max(vec3(dot(fenra_SHAr, n1), dot(fenra_SHAg, n1), dot(fenra_SHAb, n1)), vec3(0.0));
  vec3 l = normalize(_WorldSpaceLightPos0.xyz - world.xyz * _WorldSpaceLightPos0.w);
  diffuse += _LightColor0.rgb * 2.0 * max(0.0, dot(n, l));
  vec3 specular = vec3(0.0);
  specular += _LightColor0.rgb * 2.0 * pow(max(0.0, dot(n, normalize(l + view))), _Shininess * 128.0);
  // The four vertex lights, by component.
  vec4 dx = fenra_4LightPosX0 - world.x;
  vec4 dy = fenra_4LightPosY0 - world.y;
  vec4 dz = fenra_4LightPosZ0 - world.z;
  vec4 squared = max(dx * dx + dy * dy + dz * dz, vec4(1e-6));
  vec4 ndotl = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(squared));
  vec4 weight = ndotl / (1.0 + squared * fenra_4LightAtten0);
  diffuse += fenra_LightColor0.rgb * weight.x + fenra_LightColor1.rgb * weight.y;
  diffuse += fenra_LightColor2.rgb * weight.z + fenra_LightColor3.rgb * weight.w;
  xlv_TINT = _Color;
  xlv_DIFFUSE = diffuse * _Color.rgb + _Emission.rgb;
  xlv_SPECULAR = specular * _SpecColor.rgb;
  xlv_UV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _Illum;
varying mediump vec2 xlv_UV;
varying lowp vec4 xlv_TINT;
varying lowp vec3 xlv_DIFFUSE;
varying lowp vec3 xlv_SPECULAR;
void main() {
  lowp vec4 texel = texture2D(_MainTex, xlv_UV);
  lowp float alpha = texel.a * xlv_TINT.a;
  lowp vec3 colour = texel.rgb * xlv_DIFFUSE + xlv_SPECULAR * texel.a;
  colour += texel.rgb * xlv_TINT.rgb * texture2D(_Illum, xlv_UV).a;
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
			Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] Emission [_Emission] }
			Lighting On
			SeparateSpecular On
			SetTexture [_Illum] { constantColor [_Color] combine constant lerp(texture) previous }
			SetTexture [_MainTex] { constantColor (1,1,1,1) combine previous * texture DOUBLE, constant }
		}
	}
	Fallback "VertexLit"
}
