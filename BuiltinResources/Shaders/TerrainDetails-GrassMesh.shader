// Grass meshes of the terrain's detail patches: each object is a copy of its prototype's mesh, placed, turned and
// scaled on the terrain. The vertex alpha weighs the sway (0 stays on the ground, 1 moves fully with the wind);
// objects fade out over the last half of the view distance and vanish beyond it. Two passes: the solid part
// alpha-tested against the cutoff, then the soft fringe blended over it. Without programs the meshes are drawn
// still and alpha-tested.
//
// Set per camera by the detail renderer: _WaveAndDistance (wave time, wave speed, wave amount, view distance
// squared), _WavingTint (rgb, blended in by alpha as the grass sways), _CameraPosition (the camera relative to
// the terrain, 1 / view distance squared), _CameraRight and _CameraUp (unused here), _maxDistanceSqr.
Shader "Hidden/TerrainEngine/Details/WavingDoublePass" {
	Properties {
		_WavingTint ("Fade Color", Color) = (0.7, 0.6, 0.5, 0)
		_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
		_WaveAndDistance ("Wave and distance", Vector) = (12, 3.6, 1, 1)
		_Cutoff ("Cutoff", Float) = 0.375
	}
	SubShader {
		Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "Grass" }
		Pass {
			Tags { "LightMode" = "ForwardBase" }
			Cull Off
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _WaveAndDistance;
uniform vec4 _WavingTint;
uniform vec4 _CameraPosition;
uniform float _maxDistanceSqr;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 fenra_SHAr;
uniform vec4 fenra_SHAg;
uniform vec4 fenra_SHAb;
varying mediump vec2 xlv_UV;
varying lowp vec3 xlv_COLOR;
varying lowp float xlv_FADE;
void main() {
  vec4 pos = _glesVertex;
  vec3 toCamera = pos.xyz - _CameraPosition.xyz;
  float distanceSqr = dot(toCamera, toCamera);
  // Four waves of different direction and pace run over the ground; their sum sways the blade's top.
  vec4 phase = vec4(pos.x, pos.z, pos.x + pos.z, pos.x - pos.z) * vec4(1.2, 0.9, 0.7, 0.5) * _WaveAndDistance.y +
               _WaveAndDistance.x * vec4(160.0, 190.0, 230.0, 270.0);
  vec4 waves = sin(phase);
  float weight = _glesColor.a;
  float sway = dot(waves, vec4(0.4, 0.3, 0.2, 0.1));
  vec2 bend = vec2(waves.x + 0.5 * waves.z, waves.y + 0.5 * waves.w) * (_WaveAndDistance.z * 0.1 * weight);
  pos.xz += bend;
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  vec4 n1 = vec4(n, 1.0);
  vec3 light = max(vec3(dot(fenra_SHAr, n1), dot(fenra_SHAg, n1), dot(fenra_SHAb, n1)), vec3(0.0));
  light += _LightColor0.rgb * (2.0 * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))));
  vec3 tint = mix(vec3(1.0), _WavingTint.rgb, _WavingTint.a * weight * (0.5 + 0.5 * sway));
  xlv_COLOR = _glesColor.rgb * tint * light;
  xlv_FADE = distanceSqr > _maxDistanceSqr ? 0.0 : clamp(2.0 * (1.0 - distanceSqr * _CameraPosition.w), 0.0, 1.0);
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
varying mediump vec2 xlv_UV;
varying lowp vec3 xlv_COLOR;
varying lowp float xlv_FADE;
void main() {
  lowp vec4 texel = texture2D(_MainTex, xlv_UV);
  lowp float alpha = texel.a * xlv_FADE;
  if (alpha < _Cutoff)
    discard;
  gl_FragColor = vec4(texel.rgb * xlv_COLOR, alpha);
}
#endif
"
				}
			}
		}
		Pass {
			Tags { "LightMode" = "ForwardBase" }
			Cull Off
			ZWrite Off
			Blend SrcAlpha OneMinusSrcAlpha
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _WaveAndDistance;
uniform vec4 _WavingTint;
uniform vec4 _CameraPosition;
uniform float _maxDistanceSqr;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 fenra_SHAr;
uniform vec4 fenra_SHAg;
uniform vec4 fenra_SHAb;
varying mediump vec2 xlv_UV;
varying lowp vec3 xlv_COLOR;
varying lowp float xlv_FADE;
void main() {
  vec4 pos = _glesVertex;
  vec3 toCamera = pos.xyz - _CameraPosition.xyz;
  float distanceSqr = dot(toCamera, toCamera);
  vec4 phase = vec4(pos.x, pos.z, pos.x + pos.z, pos.x - pos.z) * vec4(1.2, 0.9, 0.7, 0.5) * _WaveAndDistance.y +
               _WaveAndDistance.x * vec4(160.0, 190.0, 230.0, 270.0);
  vec4 waves = sin(phase);
  float weight = _glesColor.a;
  float sway = dot(waves, vec4(0.4, 0.3, 0.2, 0.1));
  vec2 bend = vec2(waves.x + 0.5 * waves.z, waves.y + 0.5 * waves.w) * (_WaveAndDistance.z * 0.1 * weight);
  pos.xz += bend;
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  vec4 n1 = vec4(n, 1.0);
  vec3 light = max(vec3(dot(fenra_SHAr, n1), dot(fenra_SHAg, n1), dot(fenra_SHAb, n1)), vec3(0.0));
  light += _LightColor0.rgb * (2.0 * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))));
  vec3 tint = mix(vec3(1.0), _WavingTint.rgb, _WavingTint.a * weight * (0.5 + 0.5 * sway));
  xlv_COLOR = _glesColor.rgb * tint * light;
  xlv_FADE = distanceSqr > _maxDistanceSqr ? 0.0 : clamp(2.0 * (1.0 - distanceSqr * _CameraPosition.w), 0.0, 1.0);
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
varying mediump vec2 xlv_UV;
varying lowp vec3 xlv_COLOR;
varying lowp float xlv_FADE;
void main() {
  lowp vec4 texel = texture2D(_MainTex, xlv_UV);
  lowp float alpha = texel.a * xlv_FADE;
  // Only the fringe the first pass left out.
  if (alpha >= _Cutoff || alpha <= 0.0)
    discard;
  gl_FragColor = vec4(texel.rgb * xlv_COLOR, alpha);
}
#endif
"
				}
			}
		}
	}
	SubShader {
		Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "Grass" }
		Pass {
			Cull Off
			AlphaTest Greater [_Cutoff]
			BindChannels { Bind "vertex", vertex Bind "color", color Bind "texcoord", texcoord }
			SetTexture [_MainTex] { combine texture * primary DOUBLE, texture }
		}
	}
	Fallback Off
}
