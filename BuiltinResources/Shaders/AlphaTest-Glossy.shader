// "Specular" that leaves out every fragment whose alpha is below the cutoff.
Shader "Transparent/Cutout/Specular" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_SpecColor ("Specular Color", Color) = (0.5,0.5,0.5,1)
		_Shininess ("Shininess", Range (0.01, 1)) = 0.078125
		_MainTex ("Base (RGB), opacity (A)", 2D) = "white" {}
		_Cutoff ("Alpha cut-off", Range (0,1)) = 0.5
	}
	// Per-pixel lighting for the programmable device: the main light and the harmonics in the base pass, each
	// further pixel light added by the second.
	SubShader {
		Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "TransparentCutout" }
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
varying lowp vec3 xlv_AMBIENT;
void main() {
  vec4 world = _Object2World * _glesVertex;
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  xlv_WORLD = world.xyz;
  xlv_NORMAL = n;
  xlv_UV = vec4(_glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw, vec2(0.0));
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
uniform lowp vec4 _SpecColor;
uniform mediump float _Shininess;
uniform lowp float _Cutoff;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform mediump vec3 _WorldSpaceCameraPos;
varying mediump vec4 xlv_UV;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
varying lowp vec3 xlv_AMBIENT;
void main() {
  mediump vec3 view = normalize(_WorldSpaceCameraPos - xlv_WORLD);
  mediump vec2 uv = xlv_UV.xy;
  lowp vec4 albedo = texture2D(_MainTex, uv) * _Color;
  if (albedo.a < _Cutoff)
    discard;
  mediump vec3 n = normalize(xlv_NORMAL);
  mediump vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  lowp float attenuation = 1.0;
  mediump vec3 l = normalize(toLight);
  mediump float diffuse = max(0.0, dot(n, l));
  lowp vec3 light = _LightColor0.rgb * (attenuation * 2.0);
  lowp vec3 colour = albedo.rgb * light * diffuse;
  mediump float highlight = pow(max(0.0, dot(n, normalize(l + view))), _Shininess * 128.0);
  colour += light * _SpecColor.rgb * (highlight * albedo.a);
  colour += albedo.rgb * xlv_AMBIENT;
  gl_FragColor = vec4(colour, albedo.a);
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
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
varying mediump vec4 xlv_UV;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
void main() {
  vec4 world = _Object2World * _glesVertex;
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  xlv_WORLD = world.xyz;
  xlv_NORMAL = n;
  xlv_UV = vec4(_glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw, vec2(0.0));
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 _SpecColor;
uniform mediump float _Shininess;
uniform lowp float _Cutoff;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform mediump vec3 _WorldSpaceCameraPos;
uniform sampler2D _LightTexture0;
uniform mediump mat4 _LightMatrix0;
varying mediump vec4 xlv_UV;
varying mediump vec3 xlv_WORLD;
varying mediump vec3 xlv_NORMAL;
void main() {
  mediump vec3 view = normalize(_WorldSpaceCameraPos - xlv_WORLD);
  mediump vec2 uv = xlv_UV.xy;
  lowp vec4 albedo = texture2D(_MainTex, uv) * _Color;
  if (albedo.a < _Cutoff)
    discard;
  mediump vec3 n = normalize(xlv_NORMAL);
  mediump vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  mediump vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xyz;
  mediump float squared = dot(lightCoord, lightCoord);
  lowp float attenuation = _WorldSpaceLightPos0.w == 0.0 ? 1.0 : texture2D(_LightTexture0, vec2(squared, squared)).a;
  mediump vec3 l = normalize(toLight);
  mediump float diffuse = max(0.0, dot(n, l));
  lowp vec3 light = _LightColor0.rgb * (attenuation * 2.0);
  lowp vec3 colour = albedo.rgb * light * diffuse;
  mediump float highlight = pow(max(0.0, dot(n, normalize(l + view))), _Shininess * 128.0);
  colour += light * _SpecColor.rgb * (highlight * albedo.a);
  gl_FragColor = vec4(colour, albedo.a);
}
#endif
"
				}
			}
		}
	}
	// Fixed function: the device's vertex lighting.
	SubShader {
		Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "TransparentCutout" }
		LOD 100
		Pass {
			Tags { "LightMode" = "Vertex" }
			AlphaTest Greater [_Cutoff]
			Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] }
			Lighting On
			SeparateSpecular On
			SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary }
		}
	}
	Fallback "Transparent/Cutout/VertexLit"
}
