// The picture of a tree kind in the imposter atlas: the kind's mesh, unscaled and unbent, lit by the tree lights
// and the ambient colour as the lit tree shader lights mesh trees, so that far billboards match the near trees.
// Covered texels are opaque; what the mesh leaves uncovered keeps the atlas's clear alpha of 0, which the billboard
// shader cuts away. The lit tree shader names this shader as its "BillboardShader".
Shader "Hidden/TerrainEngine/TreeImposterPicture" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
		_Cutoff ("Alpha cutoff", Range(0,1)) = 0.3
	}
	SubShader {
		Pass {
			Cull Off
			ZWrite On
			ZTest LEqual
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _Color;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 _TerrainTreeLightDirections0;
uniform vec4 _TerrainTreeLightDirections1;
uniform vec4 _TerrainTreeLightDirections2;
uniform vec4 _TerrainTreeLightDirections3;
uniform vec4 _TerrainTreeLightColors0;
uniform vec4 _TerrainTreeLightColors1;
uniform vec4 _TerrainTreeLightColors2;
uniform vec4 _TerrainTreeLightColors3;
varying mediump vec2 xlv_UV;
varying lowp vec4 xlv_COLOR;
void main() {
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  vec3 light = glstate_lightmodel_ambient.rgb * 2.0;
  light += _TerrainTreeLightColors0.rgb * max(0.0, dot(n, _TerrainTreeLightDirections0.xyz));
  light += _TerrainTreeLightColors1.rgb * max(0.0, dot(n, _TerrainTreeLightDirections1.xyz));
  light += _TerrainTreeLightColors2.rgb * max(0.0, dot(n, _TerrainTreeLightDirections2.xyz));
  light += _TerrainTreeLightColors3.rgb * max(0.0, dot(n, _TerrainTreeLightDirections3.xyz));
  xlv_UV = _glesMultiTexCoord0.xy;
  xlv_COLOR = vec4(_Color.rgb * light, _Color.a);
  gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz, 1.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
varying mediump vec2 xlv_UV;
varying lowp vec4 xlv_COLOR;
void main() {
  lowp vec4 c = texture2D(_MainTex, xlv_UV) * xlv_COLOR;
  if (c.a < _Cutoff)
    discard;
  gl_FragColor = vec4(c.rgb, 1.0);
}
#endif
"
				}
			}
		}
	}
}
