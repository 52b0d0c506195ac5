// The far terrain trees: one camera-facing quad per tree, its picture taken from the imposter atlas. All four
// vertices of a quad sit at the tree's foot; the second texture coordinates say how far the corner lies to the
// right of it and above it, the first give the atlas column and the sign of the row. Quads turn with the
// imposter camera and fade out over the last tenth of the tree distance.
Shader "Hidden/TerrainEngine/BillboardTree" {
	Properties {
		_MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
	}
	SubShader {
		Tags { "Queue" = "Transparent-100" "IgnoreProjector" = "True" "RenderType" = "TreeBillboard" }
		Pass {
			ZWrite On
			ZTest LEqual
			Cull Off
			Blend SrcAlpha OneMinusSrcAlpha
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _TreeBillboardCameraRight;
uniform vec4 _TreeBillboardCameraUp;
uniform vec4 _TreeBillboardCameraFront;
uniform vec4 _TreeBillboardCameraPos;
uniform vec4 _TreeBillboardDistances;
varying mediump vec2 xlv_UV;
varying lowp vec4 xlv_COLOR;
void main() {
  vec4 pos = _glesVertex;
  vec3 offset = pos.xyz - _TreeBillboardCameraPos.xyz;
  float distanceSqr = dot(offset.xz, offset.xz);
  // Seen from above, the quad leans back so that its foot stays on the ground.
  vec2 corner = _glesMultiTexCoord1.xy;
  pos.xyz += _TreeBillboardCameraRight.xyz * corner.x;
  pos.xyz += _TreeBillboardCameraUp.xyz * corner.y;
  pos.xyz -= _TreeBillboardCameraFront.xyz * abs(corner.x) * _TreeBillboardCameraUp.w;
  float fade = clamp((_TreeBillboardDistances.x - distanceSqr) / (_TreeBillboardDistances.x * 0.1 + 0.0001), 0.0, 1.0);
  xlv_UV = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
  xlv_COLOR = vec4(_glesColor.rgb, _glesColor.a * fade);
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying mediump vec2 xlv_UV;
varying lowp vec4 xlv_COLOR;
void main() {
  lowp vec4 c = texture2D(_MainTex, xlv_UV);
  if (c.a < 0.3)
    discard;
  gl_FragColor = vec4(c.rgb * xlv_COLOR.rgb, xlv_COLOR.a);
}
#endif
"
				}
			}
		}
	}
}
