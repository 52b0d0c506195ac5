// The terrain's first splat pass: layers 0 to 3 blended by the control texture. Further groups of four layers add
// their share on top with the add pass; where the splat passes are not drawn the terrain shows its base map.
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass" {
	Properties {
		_Control ("Control (RGBA)", 2D) = "red" {}
		_Splat3 ("Layer 3 (A)", 2D) = "black" {}
		_Splat2 ("Layer 2 (B)", 2D) = "black" {}
		_Splat1 ("Layer 1 (G)", 2D) = "black" {}
		_Splat0 ("Layer 0 (R)", 2D) = "black" {}
		_MainTex ("BaseMap (RGB)", 2D) = "white" {}
	}
	// The control texture's four channels weigh four layers, each tiled by its own scale and offset over the
	// terrain's 0..1 texture coordinates; lit by the main light and the harmonics.
	SubShader {
		Tags { "SplatCount" = "4" "Queue" = "Geometry-100" "RenderType" = "Opaque" }
		Pass {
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
uniform vec4 _Splat0_ST;
uniform vec4 _Splat1_ST;
uniform vec4 _Splat2_ST;
uniform vec4 _Splat3_ST;
uniform vec4 fenra_SHAr;
uniform vec4 fenra_SHAg;
uniform vec4 fenra_SHAb;
varying mediump vec2 xlv_CONTROL;
varying mediump vec4 xlv_UV01;
varying mediump vec4 xlv_UV23;
varying mediump vec3 xlv_NORMAL;
varying lowp vec3 xlv_AMBIENT;
void main() {
  vec2 uv = _glesMultiTexCoord0.xy;
  xlv_CONTROL = uv;
  xlv_UV01 = vec4(uv * _Splat0_ST.xy + _Splat0_ST.zw, uv * _Splat1_ST.xy + _Splat1_ST.zw);
  xlv_UV23 = vec4(uv * _Splat2_ST.xy + _Splat2_ST.zw, uv * _Splat3_ST.xy + _Splat3_ST.zw);
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  xlv_NORMAL = n;
  vec4 n1 = vec4(n, 1.0);
  xlv_AMBIENT = max(vec3(dot(fenra_SHAr, n1), dot(fenra_SHAg, n1), dot(fenra_SHAb, n1)), vec3(0.0));
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
varying mediump vec2 xlv_CONTROL;
varying mediump vec4 xlv_UV01;
varying mediump vec4 xlv_UV23;
varying mediump vec3 xlv_NORMAL;
varying lowp vec3 xlv_AMBIENT;
void main() {
  lowp vec4 control = texture2D(_Control, xlv_CONTROL);
  lowp vec3 albedo = control.r * texture2D(_Splat0, xlv_UV01.xy).rgb;
  albedo += control.g * texture2D(_Splat1, xlv_UV01.zw).rgb;
  albedo += control.b * texture2D(_Splat2, xlv_UV23.xy).rgb;
  albedo += control.a * texture2D(_Splat3, xlv_UV23.zw).rgb;
  mediump vec3 n = normalize(xlv_NORMAL);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 colour = albedo * (_LightColor0.rgb * (diffuse * 2.0) + xlv_AMBIENT);
  gl_FragColor = vec4(colour, 1.0);
}
#endif
"
				}
			}
		}
	}
	Fallback "Diffuse"
}
