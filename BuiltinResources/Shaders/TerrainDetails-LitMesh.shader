// Lit detail meshes of the terrain's patches (stones, shrubs): each object is a copy of its prototype's mesh,
// placed, turned and scaled on the terrain, lit through its own normals by the main light and the harmonics and
// tinted by its vertex colour. Nothing sways. Objects fade out over the last half of the view distance and
// vanish beyond it; texels below the cutoff are left out. Without programs the device lights the vertices.
//
// Set per camera by the detail renderer: _CameraPosition (the camera relative to the terrain, 1 / view distance
// squared) and _maxDistanceSqr; _WaveAndDistance, _WavingTint, _CameraRight and _CameraUp are set as for the
// grass and unused here.
Shader "Hidden/TerrainEngine/Details/Vertexlit" {
	Properties {
		_MainTex ("Main Texture", 2D) = "white" {}
		_Cutoff ("Cutoff", Float) = 0.375
	}
	SubShader {
		Tags { "Queue" = "Geometry+200" "RenderType" = "Opaque" }
		Pass {
			Tags { "LightMode" = "ForwardBase" }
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
  vec3 toCamera = _glesVertex.xyz - _CameraPosition.xyz;
  float distanceSqr = dot(toCamera, toCamera);
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  vec4 n1 = vec4(n, 1.0);
  vec3 light = max(vec3(dot(fenra_SHAr, n1), dot(fenra_SHAg, n1), dot(fenra_SHAb, n1)), vec3(0.0));
  light += _LightColor0.rgb * (2.0 * max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz))));
  xlv_COLOR = _glesColor.rgb * light;
  xlv_FADE = distanceSqr > _maxDistanceSqr ? 0.0 : clamp(2.0 * (1.0 - distanceSqr * _CameraPosition.w), 0.0, 1.0);
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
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
  gl_FragColor = vec4(texel.rgb * xlv_COLOR, 1.0);
}
#endif
"
				}
			}
		}
	}
	SubShader {
		Tags { "Queue" = "Geometry+200" "RenderType" = "Opaque" }
		Pass {
			Tags { "LightMode" = "Vertex" }
			AlphaTest Greater [_Cutoff]
			Lighting On
			ColorMaterial AmbientAndDiffuse
			SetTexture [_MainTex] { combine texture * primary DOUBLE, texture }
		}
	}
	Fallback Off
}
