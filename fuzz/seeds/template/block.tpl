{{ block "b" . }}{{ .ratio }}{{ end }}{{/* c */}}{{- range .tags }}{{ if eq . "b" }}{{ break }}{{ end }}{{ . }}{{ end -}}
