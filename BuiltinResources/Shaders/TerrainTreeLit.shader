// Trees of the terrain drawn as meshes: scaled per tree, bent by the wind and flattened towards their billboard
// as they near the billboard distance, lit by up to four tree lights and the ambient colour. The imposter draws
// the tree's pictures for the far billboards with the shader named below.
Shader "Terrain/Tree Lit" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
		_Cutoff ("Alpha cutoff", Range(0,1)) = 0.3
	}
	SubShader {
		Tags { "Queue" = "Geometry+200" "RenderType" = "TreeOpaque" }
		Pass {
			Cull Off
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform mat4 _TerrainEngineBendTree;
uniform vec4 _Scale;
uniform vec4 _SquashPlaneNormal;
uniform float _SquashAmount;
uniform vec4 _Wind;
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
  vec4 pos = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
  // The bend leans the tree about its foot; the higher a vertex, the more the wind pushes it.
  pos = _TerrainEngineBendTree * pos;
  pos.xyz += _Wind.xyz * pos.y * 0.02;
  // Flatten onto the plane through the foot that faces the camera: 1 keeps the tree, 0.04 is nearly flat.
  vec3 planeNormal = normalize(vec3(_SquashPlaneNormal.x, 0.0, _SquashPlaneNormal.z) + vec3(0.0, 0.0001, 0.0));
  float along = dot(pos.xyz, planeNormal);
  pos.xyz -= planeNormal * along * (1.0 - _SquashAmount);
  vec3 n = normalize(mat3(_Object2World) * mat3(_TerrainEngineBendTree) * _glesNormal);
  vec3 light = glstate_lightmodel_ambient.rgb * 2.0;
  light += _TerrainTreeLightColors0.rgb * max(0.0, dot(n, _TerrainTreeLightDirections0.xyz));
  light += _TerrainTreeLightColors1.rgb * max(0.0, dot(n, _TerrainTreeLightDirections1.xyz));
  light += _TerrainTreeLightColors2.rgb * max(0.0, dot(n, _TerrainTreeLightDirections2.xyz));
  light += _TerrainTreeLightColors3.rgb * max(0.0, dot(n, _TerrainTreeLightDirections3.xyz));
  xlv_UV = _glesMultiTexCoord0.xy;
  xlv_COLOR = vec4(_Color.rgb * light, _Color.a);
  gl_Position = glstate_matrix_mvp * pos;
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
	Dependency "BillboardShader" = "Hidden/TerrainEngine/TreeImposterPicture"
	Fallback "Diffuse"
}
